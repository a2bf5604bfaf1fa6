#include <cstdio>
#include <string>

#include <unistd.h>

#include "fuzz/promise.h"
#include "fuzz/targets.h"
#include "mime/charset.h"
#include "mime/columns.h"
#include "mime/headertext.h"
#include "mime/mimemessage.h"
#include "mime/partsave.h"

namespace {

const std::string& scratch(const char* what)
{
    static const std::string message = "/tmp/winmorlo-fuzz-mime-" + std::to_string(::getpid());
    static const std::string part = message + "-part";
    return what[0] == 'm' ? message : part;
}

bool controlfree(std::string_view text)
{
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

}

void fuzzmime(std::string_view input)
{
    std::FILE* out = std::fopen(scratch("message").c_str(), "wb");
    promise(out != nullptr);
    std::fwrite(input.data(), 1, input.size(), out);
    std::fclose(out);

    // What is shown is UTF-8 whatever the bytes and character sets claimed;
    // every attachment has a one-line row and saves under a safe name.
    auto message = MimeMessage::read(String(scratch("message")), 0, -1);
    promise(message != nullptr);
    promise(isutf8(shownbody(*message)));
    for (std::size_t i = 0; i < message->attachments().size(); ++i) {
        const MimeAttachment& a = message->attachments()[i];
        promise(a.size >= 0);
        promise(controlfree(attachmentrow(i, a)));
        String name = attachmentfilename(a.name);
        promise(!name.empty() && name[0] != '.' && name.find('/') < 0 && name.find('\\') < 0);
        promise(message->saveattachment(i, String(scratch("part"))));
    }
    for (const char* header : {"Subject", "From"}) {
        String value = message->header(header);
        promise(isutf8(value) && controlfree(value));
    }
    ::unlink(scratch("part").c_str());
    ::unlink(scratch("message").c_str());

    // A header value: one line of UTF-8, whichever way it is decoded.
    std::string_view first = input.substr(0, input.find('\n'));
    String decoded = decodedheader(first);
    promise(isutf8(decoded) && controlfree(decoded));
    String inplace{first};
    decodeheader(inplace);
    promise(inplace == decoded);
    // Rows lay out characters: ASCII as bytes, any other text in no fewer.
    std::string row;
    appendcolumns(row, decoded, 20);
    promise(row.size() >= 20);
    if (isascii(decoded))
        promise(row == (decoded.str() + std::string(20, ' ')).substr(0, 20));
}
