#include <gtest/gtest.h>

#include <string>

#include "engine/charset.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

TEST(Charset, TextThatIsNotUtf8IsReadAsLatin1OrAsPcText)
{
    struct Case {
        const char* what;
        std::string bytes;
        Charset charset;
        std::string shown;
    } cases[] = {
        {"UTF-8", "Caf\xc3\xa9 \xe2\x94\x80 na\xc3\xafve", Charset::utf8, "Caf\xc3\xa9 \xe2\x94\x80 na\xc3\xafve"},
        {"plain ASCII", "Room 101", Charset::utf8, "Room 101"},
        {"UTF-8 with a stray byte", "caf\xc3\xa9 cr\xc3\xa8me na\xc3\xafve \xff", Charset::utf8,
         "caf\xc3\xa9 cr\xc3\xa8me na\xc3\xafve \xff"},
        {"Latin-1", "Caf\xe9 cr\xe8me, \xfc" "ber \xa3" "5", Charset::latin1,
         "Caf\xc3\xa9 cr\xc3\xa8me, \xc3\xbc" "ber \xc2\xa3" "5"},
        {"Latin-1 capitals", "\xc4pfel und \xe4hren", Charset::latin1, "\xc3\x84pfel und \xc3\xa4hren"},
        {"CP437 box", "\xc9\xcd\xbb\n\xc8\xcd\xbc", Charset::cp437,
         "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n\xe2\x95\x9a\xe2\x95\x90\xe2\x95\x9d"},
        {"CP437 letters", "Gr\x81\xe1" "e \x84 \xb3", Charset::cp437, "Gr\xc3\xbc\xc3\x9f" "e \xc3\xa4 \xe2\x94\x82"},
        // Broken UTF-8 is no UTF-8: its bytes are read one by one.
        {"UTF-8 cut short", "Caf\xc3", Charset::cp437, "Caf\xe2\x94\x9c"},
        {"overlong UTF-8", "\xc0\xaf", Charset::latin1, "\xc3\x80\xc2\xaf"},
        {"UTF-16 surrogate", "\xed\xa0\x80", Charset::latin1, "\xc3\xad\xc2\xa0\xc2\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guesscharset(c.bytes), c.charset) << c.what;
        EXPECT_EQ(displaytext(c.bytes), c.shown) << c.what;
    }
}

TEST(Charset, AFileIsJudgedOnItsFirstMegabyte)
{
    TempDir dir;
    // A character cut by the end of the sample is no fault; one cut at the very end of the file is.
    std::string text(std::size_t(1 << 20) - 1, 'a');
    writefile("split.txt", text + "\xe2\x94\x80" + "b");
    writefile("cut.txt", "caf\xc3");
    writefile("latin1.txt", "caf\xe9\n");
    EXPECT_EQ(filecharset("split.txt"), Charset::utf8);
    EXPECT_EQ(filecharset("cut.txt"), Charset::cp437);
    EXPECT_EQ(filecharset("latin1.txt"), Charset::latin1);
    EXPECT_EQ(filecharset("missing.txt"), Charset::utf8);
}
