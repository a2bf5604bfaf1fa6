#include <QPlainTextEdit>

#include <memory>
#include <string>

#include "menus/leaf.h"
#include "tests/support/files.h"
#include "tests/winui/guitest.h"
#include "winui/listpane.h"

namespace {

using CharsetPanelTest = GuiTest;

}

TEST_F(CharsetPanelTest, TheDocumentPanelShowsLatin1AndPcTextAsTheirCharacters)
{
    struct Case {
        const char* what;
        std::string bytes;
        QString shown;
    } cases[] = {
        {"UTF-8", "Caf\xc3\xa9 \xe2\x94\x80\n", QString::fromUtf8("Café ─")},
        {"Latin-1", "Caf\xe9 cr\xe8me, \xfc" "ber \xa3" "5\n", QString::fromUtf8("Café crème, über £5")},
        {"CP437", "\xc9\xcd\xbb\n\xc8\xcd\xbc\nGr\x81\xe1" "e\n", QString::fromUtf8("╔═╗\n╚═╝\nGrüße")},
    };
    for (const Case& c : cases) {
        writefile("doc.txt", c.bytes);
        CountedNode* menu = nullptr;
        ListWindow* w = opentree(&menu);
        menu->adopt(std::make_unique<LeafFile>(menu, "Doc", "doc.txt", true));
        EXPECT_EQ(w->pane()->panel()->toPlainText(), c.shown) << c.what;
        // What is shown is a reading of the file, never a change to it.
        EXPECT_EQ(readfile("doc.txt"), c.bytes) << c.what;
    }
}
