#include "bellvar/belladmin.h"
#include "bellvar/bellpermission.h"
#include "bellvar/belltopic.h"
#include "menus/leaf.h"
#include "tests/bellvar/bellfixture.h"

using namespace bell;

namespace {

// The listing line gives topic number 5, its name, its description and the note range 1 3, which
// the menu row shows as "(3 notes)". The lone dot ends the list.
const Exchange publiclist{{"LIST PUBLIC"}, {"200 Topics follow", "5 \"Chat\" \"Talk\" 1 3", "."}};
// The number comes from the listing line above; modify selects the topic before it asks about
// rights, so this exchange must stand before the next one.
const Exchange select5{{"TOPC 5"}, {"200 Topic selected"}};
const Exchange mayadminister{{"OKAY CHANGE_TOPIC"}, {"200 Yes"}};
// Groups end with a dot and a further dot ends the whole list. The default group gives read and
// post, and smith's group takes post away again, so smith is left with read alone.
const std::vector<std::string> smithlisting{"200 ACLs follow", "DEFAULT:", "READ ON", "POST ON", ".",
                                            "USER: SMITH",     "POST OFF", ".",       "."};

// Puts the exchanges that precede any change (list, select, ask for the right) in front of the
// case's own. The order matters because the server expects the lines one after another.
std::vector<Exchange> administer(std::vector<Exchange> more)
{
    std::vector<Exchange> all{publiclist, select5, mayadminister};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

class BellAdminTest : public BellTest {
protected:
    // The unchecked cast holds because the scripted listing has a topic as its first item; the
    // menu must have been opened before, or there is no item to fetch.
    BellTopic* topic(BellMenu* m) { return static_cast<BellTopic*>(m->item(0)); }
    // Gives null when the active window shows no document or one of another type, which is why
    // doctext has a fallback string: a missing document then fails as a text mismatch instead of a
    // null access.
    const LeafRAM* document() { return dynamic_cast<const LeafRAM*>(fe.activewindow()->document()); }
    std::string doctext() { return document() ? document()->text().str() : "(no document)"; }
};

}

TEST_F(BellAdminTest, ModifyWithoutAnArgumentShowsTheTopMenu)
{
    // Even the bare menu costs the three opening exchanges, since the right is checked before
    // anything is shown.
    FakeServer server(session(administer({})));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    Node* admin = run(op::modify);
    EXPECT_NE(dynamic_cast<BellAdmin*>(admin), nullptr);
    EXPECT_EQ(window->caption, "Administration on topic \"Chat\"");
    EXPECT_EQ(window->rows, (std::vector<std::string>{" Change Topic Name...", " Change Topic Information...",
                                                      " Change Topic Parameters...", " Change Topic Privileges..."}));
    finish(server);
}

TEST_F(BellAdminTest, ModifyNeedsTheRightToChangeTheTopic)
{
    // The script ends at the 403, so a client that went on to change the topic would send a line
    // the server doesn't expect.
    FakeServer server(session({publiclist, select5, {{"OKAY CHANGE_TOPIC"}, {"403 No"}}}));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    // Naming a submenu in the argument doesn't get round the check, and the refused command leaves
    // the user on the topic menu.
    EXPECT_EQ(run(op::modify, "name"), m);
    EXPECT_EQ(messagetext().str(), "You do not have permission to modify this topic");
    finish(server);
}

TEST_F(BellAdminTest, RenameGoesStraightToItsPrompt)
{
    struct Case {
        const char* name;
        // No value stands for a cancelled prompt, while an empty string is an answer with nothing
        // typed. The first ends silently and the second gives an error; neither sends a line.
        std::optional<std::string> answer;
        std::vector<Exchange> more;
        std::string error;
        std::string newname;
    };
    const std::vector<Case> cases = {
        {"Renamed", "Quiet talk", {{{"SETT NAME \"Quiet talk\""}, {"200 Renamed"}}}, "", "Quiet talk"},
        {"EmptyName", "", {}, "You must specify a topic name", "Chat"},
        {"Cancelled", std::nullopt, {}, "", "Chat"},
        {"Refused", "Quiet talk", {{{"SETT NAME \"Quiet talk\""}, {"500 Name taken"}}}, "Could not change topic name",
         "Chat"},
    };
    for (const Case& c : cases) {
        // The fixture is set up once for the whole loop, so a message left by one case would still
        // be there in the next. Cancelled expects an empty message right after EmptyName has set
        // one.
        clearmessages();
        std::vector<Exchange> exchanges = administer(c.more);
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        fe.answerline(c.answer);
        // The argument leads past the administration menu to the prompt, and the longer word
        // "name-of-topic" serves for it.
        Node* result = run(op::modify, "name-of-topic");
        EXPECT_EQ(fe.prompts.back(), "Enter new name: ") << c.name;
        // The topic object takes the new name after the server has accepted it; with the 500 reply
        // it is still "Chat".
        EXPECT_EQ(topic(m)->topicname().str(), c.newname) << c.name;
        // A name other than "Chat" marks the case that succeeds. Success yields a document, while
        // the other cases return the menu the command was run on.
        if (c.newname != "Chat") {
            EXPECT_EQ(result->name().str(), "Rename Successful");
            EXPECT_EQ(doctext(), "Rename successful.\n\nThe topic \"Chat\" has been renamed to \"Quiet talk\".  Some "
                                 "menus may show the old name until the next time you log in.");
            EXPECT_EQ(window->rows[0], " Chat  (3 notes)...") << "rows keep their text";
        } else {
            EXPECT_EQ(result, m) << c.name;
            EXPECT_EQ(messagetext().str(), c.error) << c.name;
        }
        // Closing the windows here also ends the connection. Connections are shared by name, so
        // the next case, again "Bellvar" but with a new server, could otherwise be handed the old
        // one.
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.name;
    }
}

TEST_F(BellAdminTest, InformationIsReplacedThroughAForm)
{
    // Three steps: fetch the old text, announce the new description, then send the new text. Lines
    // that begin with a dot travel with a second dot, so ".starts with a dot" goes out as
    // "..starts with a dot". The newline that closes the text shows up as an empty line before the
    // final dot.
    std::vector<Exchange> exchanges = administer({{{"READ INFO"}, {"200 Info follows", "Old text", "..dot", "."}},
                                                  {{"INFO \"All the chat\""}, {"200 Send it"}},
                                                  {{"New text", "..starts with a dot", "", "."}, {"200 Info set"}}});
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    // Button 1 accepts the form. The single line becomes the quoted description in the INFO
    // command and the last value replaces the text to edit.
    fe.answerform({1, {"All the chat"}, "New text\n.starts with a dot\n"});
    fe.answerconfirm(true);
    run(op::modify, "info");
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Change Information on \"Chat\""});
    // Stops the test if no form was asked for, because the next check indexes the first one.
    ASSERT_EQ(fe.formsasked.size(), 1u);
    EXPECT_EQ(fe.formsasked[0].lines, (std::vector<String>{"Please enter new information", "on topic \"Chat\""}));
    EXPECT_EQ(fe.questions, std::vector<std::string>{"Change the topic information?"});
    EXPECT_EQ(doctext(), "Topic information modification successful.\n\nThe topic \"Chat\" has had its information "
                         "modified. Some menus may show the old information until the next time you log in.");
    EXPECT_EQ(document()->name().str(), "Modify Info Successful");
    // The topic object keeps the description from the listing, in line with the notice that menus
    // may show the old information.
    EXPECT_EQ(topic(m)->description().str(), "Talk");
    // The text is handled through temporary files, and none may remain, whether the change
    // succeeds or, as in the next test, stops halfway.
    EXPECT_EQ(tempfiles(), std::vector<std::string>{});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellAdminTest, InformationChangesThatStopHalfway)
{
    struct Case {
        const char* name;
        std::vector<Exchange> more;
        // A value of -1 means the case fails before the form appears, so no answer is set; 0
        // cancels the form and 1 accepts it.
        int button;
        std::optional<bool> confirm;
        std::string message;
        // Whether the front end was also made to display the message, apart from the message text
        // being set. That happens just for the unreadable information.
        bool shown;
    };
    const Exchange oldinfo{{"READ INFO"}, {"200 Info follows", "Old", "."}};
    // The cases stop one step later each time: reading, form, confirmation, description, text. An
    // accepted form without entries keeps what it was filled with, hence INFO "Talk" and the old
    // text "Old" sent back unchanged.
    const std::vector<Case> cases = {
        {"InfoUnreadable", {{{"READ INFO"}, {"500 No"}}}, -1, std::nullopt,
         "Could not retrieve current topic information", true},
        {"Cancelled", {oldinfo}, 0, std::nullopt, "Change information aborted by user", false},
        {"NotConfirmed", {oldinfo}, 1, false, "Change information aborted by user", false},
        {"InfoRefused", {oldinfo, {{"INFO \"Talk\""}, {"500 No"}}}, 1, true, "Could not set information on new topic",
         false},
        {"TextRefused", {oldinfo, {{"INFO \"Talk\""}, {"200 Send"}}, {{"Old", "", "."}, {"500 Too long"}}}, 1, true,
         "Could not update topic information", false},
    };
    for (const Case& c : cases) {
        clearmessages();
        // The front end's list of displayed messages is separate from the message text, so
        // clearmessages alone would leave the first case's entry for the later ones.
        fe.messages.clear();
        std::vector<Exchange> exchanges = administer(c.more);
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        if (c.button >= 0)
            fe.answerform({c.button, {}, std::nullopt});
        if (c.confirm)
            fe.answerconfirm(*c.confirm);
        EXPECT_EQ(run(op::modify, "info"), m) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        EXPECT_EQ(!fe.messages.empty(), c.shown) << c.name;
        EXPECT_EQ(tempfiles(), std::vector<std::string>{}) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.name;
    }
}

namespace {

// One flip of a topic switch: the flags the topic starts with, the row chosen, and what the user
// and the server then see.
struct SwitchCase {
    const char* name;
    // Appended directly to the listing line, so it needs its leading space: " MOD" gives 5 "Chat"
    // "Talk" 1 3 MOD.
    const char* flags;
    int row;
    std::string panel;
    std::string question;
    std::string setting;
    std::string title;
    std::string text;
};

class Switches : public BellAdminTest, public ::testing::WithParamInterface<SwitchCase> {};

}

TEST_P(Switches, ParametersFlipAfterAsking)
{
    const SwitchCase& c = GetParam();
    std::vector<Exchange> exchanges{{{"LIST PUBLIC"}, {"200 Topics", std::string("5 \"Chat\" \"Talk\" 1 3") + c.flags, "."}},
                                    select5,
                                    mayadminister,
                                    {{"SETT " + c.setting}, {"200 Done"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    run(op::modify);
    chooserow(3);
    // The panel describes the state before the change, as read from the listing flags.
    EXPECT_EQ(window->panel, c.panel);
    EXPECT_EQ(window->rows,
              (std::vector<std::string>{" Change Topic Moderated Status...", " Change Topic Public/Private..."}));
    fe.answerconfirm(true);
    chooserow(c.row);
    EXPECT_EQ(fe.questions, std::vector<std::string>{c.question});
    EXPECT_EQ(document()->name().str(), c.title);
    EXPECT_EQ(doctext(), c.text);
    BellTopic* t = topic(m);
    // The chosen row flips its own flag and leaves the other alone. For MakePublic, with " MOD
    // PRIV" and row 2, moderated is expected as 2 != 1, true, and private as 2 != 2, false.
    EXPECT_EQ(t->moderated(), std::string(c.flags).find("MOD") == std::string::npos ? c.row == 1 : c.row != 1);
    EXPECT_EQ(t->isprivate(), std::string(c.flags).find("PRIV") == std::string::npos ? c.row == 2 : c.row != 2);
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Switches,
    ::testing::Values(
        SwitchCase{"Moderate", "", 1, "\nTopic is currently not moderated\nTopic is currently public\n",
                   "Topic is currently not moderated.  Moderate it?", "MODERATED", "Modify Info Successful",
                   "Topic is now moderated.  Some menus may show the old moderation values until the next time you "
                   "log in."},
        SwitchCase{"Unmoderate", " MOD", 1, "\nTopic is currently moderated\nTopic is currently public\n",
                   "Topic is currently moderated. Remove moderation?", "UNMODERATED", "Modify Info Successful",
                   "Topic is now unmoderated.  Some menus may show the old moderation values until the next time "
                   "you log in."},
        SwitchCase{"MakePrivate", "", 2, "\nTopic is currently not moderated\nTopic is currently public\n",
                   "Topic is currently public. Make it private?", "PRIVATE", "Modify Status Successful",
                   "Topic is now private.  Some menus may show the old status until the next time you log in."},
        SwitchCase{"MakePublic", " MOD PRIV", 2, "\nTopic is currently moderated\nTopic is currently private\n",
                   "Topic is currently private. Make it public?", "PUBLIC", "Modify Status Successful",
                   "Topic is now public.  Some menus may show the old status until the next time you log in."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellAdminTest, SwitchesSayNoWhenRefusedOrDeclined)
{
    struct Case {
        const char* name;
        int row;
        bool yes;
        std::vector<Exchange> more;
        std::string message;
    };
    // The topic starts without flags, so the rows ask for MODERATED and PRIVATE. A declined
    // question has no exchange because nothing is sent, while a refused one has sent its setting
    // and got a 500.
    const std::vector<Case> cases = {
        {"ModerationDeclined", 1, false, {}, "Change moderation aborted"},
        {"ModerationRefused", 1, true, {{{"SETT MODERATED"}, {"500 No"}}}, "Could not set topic to moderated"},
        {"StatusDeclined", 2, false, {}, "Change status aborted"},
        {"StatusRefused", 2, true, {{{"SETT PRIVATE"}, {"500 No"}}}, "Could not make topic private"},
    };
    for (const Case& c : cases) {
        clearmessages();
        std::vector<Exchange> exchanges = administer(c.more);
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        run(op::modify);
        Node* parameters = chooserow(3);
        fe.answerconfirm(c.yes);
        // Either way the user stays on the same parameters menu, and the topic's flags below
        // remain as listed.
        EXPECT_EQ(chooserow(c.row), parameters) << c.name;
        EXPECT_EQ(messagetext().str(), c.message) << c.name;
        EXPECT_FALSE(topic(m)->moderated()) << c.name;
        EXPECT_FALSE(topic(m)->isprivate()) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.name;
    }
}

TEST_F(BellAdminTest, PrivilegeListingReadsAsText)
{
    std::vector<Exchange> exchanges = administer({{{"LIST ACLS"}, smithlisting}});
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    run(op::modify);
    chooserow(4);
    EXPECT_EQ(window->rows, (std::vector<std::string>{" List All Privileges...", " Modify Permissions..."}));
    chooserow(1);
    EXPECT_EQ(document()->name().str(), "Privileges Listing");
    // The listing shows what each group states, not the combined result: smith has just "NO post",
    // though read still reaches him from the default group. User names are shown in lower case.
    EXPECT_EQ(doctext(), "Privileges for this topic: \n\n   default:  read, post\n   User smith:  NO post");
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

namespace {

// Builds the rows expected for a set of rights, in the order of the permission table. A bit that
// is set offers to revoke, a clear one to grant; with 0x0002 the read row says Revoke and the
// others Grant. The extra blank after Grant keeps the columns level.
std::vector<std::string> permissionrows(std::uint16_t held)
{
    std::vector<std::string> rows;
    for (const Permission& p : permissions())
        rows.push_back(std::string(held & p.bit ? " Revoke permission to " : " Grant  permission to ") +
                       p.description + "...");
    return rows;
}

}

TEST_F(BellAdminTest, PermissionRowsFollowTheDefaultThenTheUsersGroup)
{
    struct Case {
        const char* name;
        const char* user;
        std::vector<std::string> listing;
        std::uint16_t held;
    };
    // The default group is applied first and the user's group on top. For smith, read and post
    // make 0x0006 and POST OFF leaves 0x0002. In the lower-case listing join and admin are
    // switched on, admin is taken off again and the unknown word "bogus" is skipped, leaving
    // 0x0800. Asking for "Default" gives the default group's rights by themselves.
    const std::vector<Case> cases = {
        {"UserOverridesDefault", "smith", smithlisting, 0x0002},
        {"DefaultInAnyCase", "Default", smithlisting, 0x0006},
        {"OtherUsersIgnored", "jones", smithlisting, 0x0006},
        {"LowerCaseListing", "smith",
         {"200 ACLs", "default:", "join on", "admin on", ".", "user: smith", "admin off", "bogus on", ".", "."}, 0x0800},
        {"EmptyListing", "smith", {"200 ACLs", "."}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Exchange> exchanges = administer({{{"LIST ACLS"}, c.listing}});
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        run(op::modify);
        chooserow(4);
        // The user name is asked for when row 2 is chosen, so it has to be ready first.
        fe.answerline(c.user);
        Node* permissionmenu = chooserow(2);
        EXPECT_EQ(fe.prompts.back(), "User name: ") << c.name;
        // The caption keeps the name as typed, whatever the case used in the listing.
        EXPECT_EQ(window->caption, std::string("Modify Permissions for \"") + c.user + "\"") << c.name;
        EXPECT_EQ(window->rows, permissionrows(c.held)) << c.name;
        EXPECT_EQ(static_cast<BellPermission*>(permissionmenu)->userbits(), c.held) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.name;
    }
}

TEST_F(BellAdminTest, AGrantRebuildsThePermissionMenu)
{
    // Each SETA is followed by a new LIST ACLS, because the menu takes its rows from the server
    // and doesn't work them out from the change it asked for.
    std::vector<Exchange> exchanges =
        administer({{{"LIST ACLS"}, smithlisting},
                    {{"SETA SMITH +POST"}, {"200 Granted"}},
                    {{"LIST ACLS"}, {"200 ACLs follow", "DEFAULT:", "READ ON", "POST ON", ".", "USER: SMITH", "POST ON", ".", "."}},
                    {{"SETA SMITH -READ"}, {"500 Not yours"}},
                    // A refusal shows the menu again, from a fresh listing.
                    {{"LIST ACLS"}, smithlisting}});
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    run(op::modify);
    chooserow(4);
    fe.answerline("smith");
    Node* permissionmenu = chooserow(2);
    fe.answerconfirm(true);
    // Row 3 is post, which smith lacks, so choosing it grants. The same menu object comes back
    // with its rows rebuilt: 0x0002 has become 0x0006.
    EXPECT_EQ(chooserow(3), permissionmenu);
    EXPECT_EQ(fe.questions.back(), "Grant to smith permission to post notes?");
    EXPECT_EQ(window->rows, permissionrows(0x0006));
    EXPECT_NE(std::find(fe.statuses.begin(), fe.statuses.end(), "Permission changed"), fe.statuses.end());

    fe.answerconfirm(true);
    // Row 2 is read, which smith holds, so choosing it revokes.
    EXPECT_EQ(chooserow(2), permissionmenu);
    EXPECT_EQ(fe.questions.back(), "Revoke from smith permission to read notes?");
    EXPECT_EQ(messagetext().str(), "Could not change topic permissions");
    // The last listing has POST OFF again, which differs from the rows shown before. Seeing 0x0002
    // here proves that the menu was read anew even though the change was refused.
    EXPECT_EQ(window->rows, permissionrows(0x0002));
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellAdminTest, PermissionMenuNeedsAUser)
{
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::string error;
    };
    // The name is asked for before the rights are listed, so without one no LIST ACLS goes out.
    // Unlike the rename prompt, cancelling this one does leave a message.
    const Case cases[] = {{"Cancelled", std::nullopt, "User aborted modify"}, {"Empty", "", "You must specify a user"}};
    for (const Case& c : cases) {
        clearmessages();
        std::vector<Exchange> exchanges = administer({});
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        run(op::modify);
        Node* privileges = chooserow(4);
        fe.answerline(c.answer);
        EXPECT_EQ(chooserow(2), privileges) << c.name;
        EXPECT_EQ(messagetext().str(), c.error) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.name;
    }
}
