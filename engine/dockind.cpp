#include "engine/dockind.h"

namespace {

struct KindRow {
    const char* annotation;
    const char* text;
    const char* unviewable;
    bool binary;
};

// Kinds 1 to 11; index 0 stands for every other kind. A viewer names a MIME
// document otherwise than its info does, and knows no binary or PostScript.
constexpr KindRow kinds[] = {
    {" <Unknown>", "not a text", "not a text", true},
    {"", "a text", "not a text", false},
    {"", "a Rich Text Format", "not a text", false},
    {" <MSDOS Binary>", "a MSDOS binary", "a MSDOS binary", true},
    {" <Unix Binary>", "a Unix binary", "a Unix binary", true},
    {" <)", "a sound", "a sound", true},
    {" <GIF>", "a GIF (graphic)", "a GIF (graphic)", true},
    {" <HMTL>", "a HMTL (hypertext)", "a HMTL (hypertext)", true},
    {" <MIME>", "a MIME (multi-purpose)", "a MIME (multi-media)", false},
    {" <Image>", "an image", "an image", true},
    {" <Binary>", "a binary", "not a text", true},
    {" <PostScript>", "a postscript", "not a text", false},
};

const KindRow& kindrow(int kind)
{
    return kind >= dockind::text && kind <= dockind::postscript ? kinds[kind] : kinds[0];
}

}

const char* kindannotation(int kind) { return kindrow(kind).annotation; }
String kindtext(int kind) { return kindrow(kind).text; }
String kindunviewable(int kind) { return kindrow(kind).unviewable; }
bool kindbinary(int kind) { return kindrow(kind).binary; }

int gopherkind(char type)
{
    switch (type) {
    case '0': return dockind::text;
    case '5': return dockind::msdosbinary;
    case '9': return dockind::unixbinary;
    case 's': return dockind::sound;
    case 'g': return dockind::gif;
    case 'h': return dockind::html;
    case 'M': return dockind::mime;
    case 'I': return dockind::image;
    default: return dockind::unknown;
    }
}
