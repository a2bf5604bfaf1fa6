#include "bellvar/bellnote.h"
#include "bellvar/belltopic.h"
#include "bellvar/topicrc.h"
#include "menus/leaf.h"
#include "tests/bellvar/bellfixture.h"

using namespace bell;

namespace {

const Exchange publiclist{{"LIST PUBLIC"}, {"200 Topics follow", "5 \"Chat\" \"Talk\" 1 3", "."}};
const Exchange select5{{"TOPC 5"}, {"200 Topic selected"}};

std::vector<Exchange> join(std::vector<Exchange> a, const std::vector<Exchange>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}

TEST_F(BellTest, JoinedOnceTheMarksGoBackWhenTheTopicGoes)
{
    // An empty RC means no marks, so the first join sets joined. In these scripts RCPT names one
    // more than the highest note read: 1 here, where none is, and 3 where 1 to 2 are read.
    std::vector<Exchange> exchanges{publiclist, select5, {{"RCGT"}, {"200 RC follows", "."}},
                                    {{"RCPT 1"}, {"200 Send RC"}}, {{"joined: y", "read: ", "."}, {"200 Saved"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    EXPECT_EQ(run(op::join), m);
    EXPECT_EQ(messagetext().str(), "Topic joined");
    // The marks are now in memory, so the second join is refused without another request.
    EXPECT_EQ(run(op::join), m);
    EXPECT_EQ(messagetext().str(), "You are already joined to this topic.");
    EXPECT_TRUE(errorpending());
    clearmessages();
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
    EXPECT_EQ(messagetext().str(), "RC Information saved");
}

TEST_F(BellTest, ForgettingNeedsAJoinedTopic)
{
    // Forgetting empties the marks, and what goes back is a bare "." with neither a joined nor a
    // read line. The second forget changes nothing and sends nothing.
    std::vector<Exchange> exchanges{publiclist, select5, {{"RCGT"}, {"200 RC follows", "joined: y", "."}},
                                    {{"RCPT 1"}, {"200 Send RC"}}, {{"."}, {"200 Saved"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    run(op::forget);
    EXPECT_EQ(messagetext().str(), "Topic forgotten");
    run(op::forget);
    EXPECT_EQ(messagetext().str(), "You are not joined to this topic.");
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellTest, JoinAndForgetSayWhenTheTopicIsOutOfReach)
{
    // A refused TOPC is not remembered as a selection, so forget sends TOPC 5 again and gets as
    // far as asking for the marks.
    FakeServer server(session({publiclist, {{"TOPC 5"}, {"402 No"}}, {{"TOPC 5"}, {"200 ok"}}, {{"RCGT"}, {"500 No"}}}));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    run(op::join);
    EXPECT_EQ(messagetext().str(), "Could not select topic");
    run(op::forget);
    EXPECT_EQ(messagetext().str(), "Could not retrieve newsrc file");
    finish(server);
}

namespace {

struct HeadCase {
    const char* name;
    const char* selector;
    std::vector<Exchange> before;
    std::string head;
};

class NoteLists : public BellTest, public ::testing::WithParamInterface<HeadCase> {};

}

TEST_P(NoteLists, AskForTheHeadersTheListNeeds)
{
    const HeadCase& c = GetParam();
    std::vector<Exchange> exchanges =
        join(c.before, {{{c.head}, {"240 Headers follow", "21 \"Hello\" \"Bob\"", "22 \"Again\" \"Ann\"", "."}}});
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, c.selector);
    open(m);
    Node* topic = chooserow(1);
    EXPECT_EQ(topic, m->item(0));
    EXPECT_EQ(window->rows.size(), 2u);
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

// An unread list starts after the run of read notes at the front: with 1 to 20 and 25 read out of
// 1 to 30 it asks from 21, and 25 comes along although it is read. With nothing read it starts at
// the first note. A public list asks for the topic's full range, 4 to 30, whatever is read, and
// needs an RCGT of its own, as marks arrive with the unread list but not with LIST PUBLIC.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteLists,
    ::testing::Values(
        HeadCase{"UnreadStartsAfterTheFirstRunOfReadNotes",
                 "*",
                 {{{"RCGT NEW"}, {"200 Topics", "5 \"Chat\" \"Talk\" 1 30", "read: 1-20,25", ".", "."}}, select5},
                 "HEAD 21-30 SUBJECT,AUTHOR"},
        HeadCase{"UnreadWithNothingRead",
                 "*",
                 {{{"RCGT NEW"}, {"200 Topics", "5 \"Chat\" \"Talk\" 1 30", "joined: y", ".", "."}}, select5},
                 "HEAD 1-30 SUBJECT,AUTHOR"},
        HeadCase{"PublicAsksForAll",
                 "[pub]*",
                 {{{"LIST PUBLIC"}, {"200 Topics", "5 \"Chat\" \"Talk\" 4 30", "."}},
                  select5,
                  {{"RCGT"}, {"200 RC", "read: 1-20", "."}}},
                 "HEAD 4-30 SUBJECT,AUTHOR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellTest, NoteListRefusals)
{
    struct Case {
        const char* name;
        std::string topicline;
        std::vector<Exchange> exchanges;
        std::string message;
    };
    // The cases stop one step later each time. A range of 0 0 is refused with no request for the
    // topic at all, hence the empty script. Where marks are given, "read: 1" makes the topic count
    // as joined, so no question to join comes up.
    const std::vector<Case> cases = {
        {"NoNotes", "5 \"Chat\" \"Talk\" 0 0", {}, "No notes available."},
        {"TopicGone", "5 \"Chat\" \"Talk\" 1 3", {{{"TOPC 5"}, {"402 No"}}}, "Could not set the group correctly"},
        {"NoMarks", "5 \"Chat\" \"Talk\" 1 3", {select5, {{"RCGT"}, {"500 No"}}}, "Could not retrieve newsrc file"},
        {"HeadRefused", "5 \"Chat\" \"Talk\" 1 3",
         {select5, {{"RCGT"}, {"200 RC", "read: 1", "."}}, {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"500 No"}}},
         "Could not get a list of appropriate notes"},
        {"EmptyHeaders", "5 \"Chat\" \"Talk\" 1 3",
         {select5, {{"RCGT"}, {"200 RC", "read: 1", "."}}, {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 None", "."}}},
         "No notes available"},
    };
    for (const Case& c : cases) {
        fe.messages.clear();
        clearmessages();
        FakeServer server(session(join({{{"LIST PUBLIC"}, {"200 Topics", c.topicline, "."}}}, c.exchanges)));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        EXPECT_EQ(chooserow(1), m) << c.name;
        EXPECT_EQ(fe.messages, std::vector<std::string>{c.message}) << c.name;
        finish(server);
    }
}

TEST_F(BellTest, NotJoinedTopicsOfferToJoin)
{
    for (bool yes : {false, true}) {
        // The empty RC is what brings up the question, since it has neither a joined nor a read
        // line. Answering no leaves the marks unchanged and nothing goes back; answering yes sets
        // joined, so the RCPT exchange is added at the end.
        std::vector<Exchange> exchanges{publiclist, select5, {{"RCGT"}, {"200 RC", "."}},
                                        {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "."}}};
        if (yes)
            exchanges.insert(exchanges.end(),
                             {{{"RCPT 1"}, {"200 Send RC"}}, {{"joined: y", "read: ", "."}, {"200 Saved"}}});
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        fe.answerconfirm(yes);
        EXPECT_EQ(chooserow(1), m->item(0));
        EXPECT_EQ(fe.questions.back(), "You are not joined to this topic.  Join?");
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << yes;
    }
}

TEST(NoteColumns, FirstFieldFortyWideLaterOnesTwenty)
{
    struct Case {
        std::string line;
        std::string name;
        std::string subject;
    };
    const std::string long45(45, 's');
    // A column is cut or padded to its width and a space follows, so "Hello" takes 5 + 36 = 41
    // characters and "Bob" 3 + 18 = 21. The 45 letters are cut to 40 in the name, but the subject
    // keeps all 45. Empty quoted fields still fill their columns, while a line with no quoted
    // field gives an empty name.
    const Case cases[] = {
        {"1 \"Hello\" \"Bob\"", "Hello" + std::string(36, ' ') + "Bob" + std::string(18, ' '), "Hello"},
        {"2 \"" + long45 + "\" \"Bob\"", std::string(40, 's') + " Bob" + std::string(18, ' '), long45},
        {"3 \"Hi\" \"" + std::string(25, 'a') + "\" \"x\"",
         "Hi" + std::string(39, ' ') + std::string(20, 'a') + " x" + std::string(20, ' '), "Hi"},
        {"4 \"\" \"\"", std::string(41, ' ') + std::string(21, ' '), ""},
        {"5", "", ""},
    };
    for (const Case& c : cases) {
        String subject;
        EXPECT_EQ(notecolumns(c.line, subject).str(), c.name) << c.line;
        EXPECT_EQ(subject.str(), c.subject) << c.line;
    }
}

// The fields whole, for a window that shows them in columns of its own.
TEST(NoteColumns, FieldsComeWholeInOrder)
{
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const std::string long45(45, 's');
    const Case cases[] = {
        {"1 \"Hello\" \"Bob\"", {"Hello", "Bob"}},
        {"2 \"" + long45 + "\" \"Pat  Oldham\"", {long45, "Pat  Oldham"}},
        {"3 \"Cut short", {"Cut short"}},
        {"5", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const String& f : notefields(c.line))
            got.push_back(f.str());
        EXPECT_EQ(got, c.fields) << c.line;
    }
}

TEST_F(BellTest, ReadingANoteMarksItReadAndLeavesNoFileBehind)
{
    // One leading dot is taken off a text line whatever follows it: "..two dots" becomes ".two
    // dots" and ".x" becomes "x". An empty line belongs to the note, and the lone "." ends it.
    // Note 2 was read before, so reading 1 merges the marks into "1-2" and RCPT says 2 + 1 = 3.
    std::vector<Exchange> exchanges{
        publiclist,
        select5,
        {{"RCGT"}, {"200 RC", "joined: y", "read: 2", "."}},
        {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "2 \"Again\" \"Ann\"", "."}},
        {{"READ 1"}, {"240 Note follows", "..two dots", ".x", "plain", "", "."}},
        {{"RCPT 3"}, {"200 Send RC"}},
        {{"joined: y", "read: 1-2", "."}, {"200 Saved"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    chooserow(1);
    ASSERT_EQ(window->rows.size(), 2u);
    // The first character of a row tells whether the note is read: note 2 is in the marks and
    // shows '+', note 1 is not yet.
    EXPECT_EQ(window->rows[0][0], ' ');
    EXPECT_EQ(window->rows[1][0], '+');
    auto* topic = static_cast<BellTopic*>(m->item(0));
    auto* note = static_cast<BellNote*>(topic->item(0));
    EXPECT_EQ(chooserow(1), note);
    EXPECT_EQ(note->type(), '+');
    // The file has to be looked at while the note is open, as going up removes it.
    EXPECT_EQ(readfile(note->filename().str()), ".two dots\nx\nplain\n\n");
    EXPECT_TRUE(topic->marks()->read.contains(1));
    EXPECT_TRUE(topic->marks()->changed);

    EXPECT_EQ(run(op::up), topic);
    EXPECT_EQ(window->rows[0][0], '+');
    EXPECT_EQ(tempfiles(), std::vector<std::string>{});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellTest, NextInAnUnreadTopicFetchesTheNextNote)
{
    // Note 1 is read, so the list holds 2 and 3. The first next passes over the first row, note 2,
    // and fetches 3, so 2 stays unread and the marks go back as "1,3". RCPT goes by the highest
    // read note, 3 + 1 = 4, not by how many are read.
    std::vector<Exchange> exchanges{
        {{"RCGT NEW"}, {"200 Topics", "5 \"Chat\" \"Talk\" 1 3", "read: 1", ".", "."}},
        select5,
        {{"HEAD 2-3 SUBJECT,AUTHOR"}, {"240 Headers", "2 \"Two\" \"Bob\"", "3 \"Three\" \"Ann\"", "."}},
        {{"READ 3"}, {"240 Note follows", "third", "."}},
        {{"RCPT 4"}, {"200 Send RC"}},
        {{"joined: y", "read: 1,3", "."}, {"200 Saved"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "*");
    open(m);
    chooserow(1);
    auto* topic = static_cast<BellTopic*>(m->item(0));
    EXPECT_EQ(run(op::next), topic->item(1));
    EXPECT_EQ(run(op::next), topic);
    EXPECT_EQ(messagetext().str(), "No more unread notes");
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

TEST_F(BellTest, NoteFetchRefusalsKeepNoFile)
{
    // Note 1 is marked read even though its text was refused: the marks come in as "2" and go back
    // as "1-2".
    std::vector<Exchange> exchanges{
        publiclist,
        select5,
        {{"RCGT"}, {"200 RC", "joined: y", "read: 2", "."}},
        {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "."}},
        {{"READ 1"}, {"500 Note expired"}},
        {{"RCPT 3"}, {"200 Send RC"}},
        {{"joined: y", "read: 1-2", "."}, {"200 Saved"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    Node* topic = chooserow(1);
    EXPECT_EQ(chooserow(1), topic);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not read the note from the server"});
    EXPECT_EQ(tempfiles(), std::vector<std::string>{});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

namespace {

// values fill the form's fields in order, subject and then keywords; where none is given, the
// subject offered with the command stays. posted is the body as it goes over the wire, closing "."
// included.
struct PostCase {
    const char* name;
    const char* handle;
    const char* email;
    std::vector<std::string> values;
    std::string text;
    std::vector<std::string> posted;
};

class Posting : public BellTest, public ::testing::WithParamInterface<PostCase> {};

}

TEST_P(Posting, SendsHeadersAndTheTextEndingInAnEmptyLine)
{
    const PostCase& c = GetParam();
    user().handle = c.handle;
    user().email = c.email;
    // Posted, the topic reads its own line again, so its row counts the new note.
    std::vector<Exchange> exchanges{publiclist, select5, {{"OKAY POST"}, {"200 Yes"}}, {{"POST"}, {"200 Send it"}},
                                    {c.posted, {"200 Posted"}},
                                    {{"TOPC \"Chat\""}, {"205 5 \"Chat\" \"Talk\" 1 4"}}};
    FakeServer server(session(exchanges));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    fe.answerform({1, c.values, c.text});
    fe.answerconfirm(true);
    EXPECT_EQ(run(op::write, "Lunch"), m);
    EXPECT_EQ(fe.formtitles, std::vector<std::string>{"Posting to \"Chat  (3 notes)\""});
    EXPECT_EQ(fe.questions, std::vector<std::string>{"Are you sure you want to post the note?"});
    EXPECT_EQ(messagetext().str(), "Message posted");
    EXPECT_EQ(m->item(0)->name().str(), "Chat  (4 notes)");
    EXPECT_EQ(tempfiles(), std::vector<std::string>{});
    finish(server);
    EXPECT_EQ(server.received(), wire(exchanges));
}

// Headers with nothing in them are left out, and an empty line parts them from the text. A text
// line with a leading dot gets a second one. After the text comes an empty line and then ".":
// "one\ntwo", with no line feed at its end, is sent as "one", "two", "", ".", the same ending as
// for a text that has one.
INSTANTIATE_TEST_SUITE_P(
    Table, Posting,
    ::testing::Values(
        PostCase{"HandleAddressAndKeywords", "Demo", "demo@campus", {"Lunch", "food, noon"}, "Who is in?\n.hidden\n",
                 {"Handle: Demo", "Reply-To: demo@campus", "Subject: Lunch", "Keywords: food, noon", "", "Who is in?",
                  "..hidden", "", "."}},
        PostCase{"SubjectAlone", "", "", {}, "Who is in?\n", {"Subject: Lunch", "", "Who is in?", "", "."}},
        PostCase{"TextWithoutLastLineFeed", "", "", {"Dinner"}, "one\ntwo",
                 {"Subject: Dinner", "", "one", "two", "", "."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BellTest, PostingRefusedOrAbandoned)
{
    // button is -1 where the refusal comes before the form, so that no answer is queued for it;
    // confirm is empty where the question is not reached.
    struct Case {
        const char* name;
        std::vector<Exchange> exchanges;
        int button;
        std::optional<bool> confirm;
        std::string error;
    };
    const Exchange okay{{"OKAY POST"}, {"200 Yes"}};
    // The topic is selected before permission is asked, and both come before the form. POST is
    // answered twice, once to let the text come and once after its ".", so the posting can still
    // fail after everything was sent.
    const std::vector<Case> cases = {
        {"NoPermission", {publiclist, select5, {{"OKAY POST"}, {"403 No"}}}, -1, std::nullopt,
         "No permission to post to this topic"},
        {"TopicGone", {publiclist, {{"TOPC 5"}, {"402 No"}}}, -1, std::nullopt, "Could not set topic correctly"},
        {"Cancelled", {publiclist, select5, okay}, 0, std::nullopt, "Posting aborted by user"},
        {"NotConfirmed", {publiclist, select5, okay}, 1, false, "Posting aborted by user"},
        {"PostRefused", {publiclist, select5, okay, {{"POST"}, {"440 Read only"}}}, 1, true,
         "Cannot post to this topic"},
        {"FinalReplyRefused",
         {publiclist, select5, okay, {{"POST"}, {"200 Send"}}, {{"Subject: Lunch", "", "x", "", "."}, {"500 Lost"}}}, 1,
         true, "Posting did not succeed"},
    };
    for (const Case& c : cases) {
        clearmessages();
        FakeServer server(session(c.exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        if (c.button >= 0)
            fe.answerform({c.button, {}, "x\n"});
        if (c.confirm)
            fe.answerconfirm(*c.confirm);
        run(op::write, "Lunch");
        EXPECT_EQ(messagetext().str(), c.error) << c.name;
        EXPECT_TRUE(errorpending()) << c.name;
        EXPECT_EQ(tempfiles(), std::vector<std::string>{}) << c.name;
        finish(server);
        EXPECT_EQ(server.received(), wire(c.exchanges)) << c.name;
    }
}

TEST_F(BellTest, FollowUpsPutReInFrontOnce)
{
    struct Case {
        const char* subject;
        const char* posted;
    };
    const Case cases[] = {{"lunch", "Subject: Re: lunch"}, {"Re: lunch", "Subject: Re: lunch"},
                          {"RE: lunch", "Subject: Re: RE: lunch"}};
    for (const Case& c : cases) {
        std::vector<Exchange> exchanges{
            publiclist,
            select5,
            {{"RCGT"}, {"200 RC", "joined: y", "read: 1-3", "."}},
            {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", std::string("1 \"") + c.subject + "\" \"Bob\"", "."}},
            {{"READ 1"}, {"240 Note follows", "Anyone?", "."}},
            {{"OKAY POST"}, {"200 Yes"}},
            {{"POST"}, {"200 Send it"}},
            {{c.posted, "", "Me", "", "."}, {"200 Posted"}},
            // Posted, the topic's line and notes are read again, the new note among them.
            {{"TOPC \"Chat\""}, {"205 5 \"Chat\" \"Talk\" 1 4"}},
            {{"HEAD 1-4 SUBJECT,AUTHOR"},
             {"240 Headers", std::string("1 \"") + c.subject + "\" \"Bob\"", "4 \"Mine\" \"Me\"", "."}},
            // Reading a note changes the marks even when it was read before.
            {{"RCPT 4"}, {"200 Send RC"}},
            {{"joined: y", "read: 1-3", "."}, {"200 Saved"}}};
        FakeServer server(session(exchanges));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        chooserow(1);
        chooserow(1);
        fe.answerform({1, {}, "Me\n"});
        fe.answerconfirm(true);
        EXPECT_EQ(run(op::followup), m->item(0)) << c.subject;
        EXPECT_EQ(messagetext().str(), "Message posted") << c.subject;
        auto* topic = static_cast<BellTopic*>(m->item(0));
        EXPECT_EQ(topic->name().str(), "Chat  (4 notes)");
        ASSERT_EQ(topic->count(), 2) << c.subject;
        // The note read before keeps its mark in the list made afresh.
        EXPECT_EQ(topic->item(0)->type(), '+');
        finish(server);
        EXPECT_EQ(server.received(), wire(exchanges)) << c.subject;
    }
}

TEST_F(BellTest, InfoOnATopicBringsItsInformationText)
{
    struct Case {
        const char* name;
        std::vector<std::string> reply;
        std::string text;
    };
    // A refusal still gives a document: the name and description are known from the list, and a
    // warning stands where the text would be. In the given text "..dot" loses its extra dot.
    const Case cases[] = {
        {"Given", {"200 Info follows", "Line one", "..dot", "."}, "Information on topic \"Chat\"\nTalk\n\nLine one\n.dot\n"},
        {"Refused", {"500 No"}, "Information on topic \"Chat\"\nTalk\n\nWarning: cannot retrieve information from server!"},
    };
    for (const Case& c : cases) {
        FakeServer server(session({publiclist, select5, {{"READ INFO"}, c.reply}}));
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        run(op::info);
        auto* doc = dynamic_cast<LeafRAM*>(m->child());
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(doc->name().str(), "Info on Bellvar Topic") << c.name;
        EXPECT_EQ(doc->text().str(), c.text) << c.name;
        finish(server);
    }
}

TEST_F(BellTest, InfoOnANoteIsNotAvailable)
{
    FakeServer server(session({publiclist, select5, {{"RCGT"}, {"200 RC", "joined: y", "read: 1-3", "."}},
                               {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "."}}}));
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    chooserow(1);
    auto* note = static_cast<BellTopic*>(m->item(0))->item(0);
    // No exchange is left in the script, so the answer has to come without a request to the
    // server. The note returns itself, and the message is the whole result.
    EXPECT_EQ(note->info(nocommand()), note);
    EXPECT_EQ(messagetext().str(), "Information not yet available for notes.");
    finish(server);
}

TEST_F(BellTest, ADroppedConnectionComesBackLoggedInWithItsTopic)
{
    const std::vector<Exchange> before{
        publiclist, select5, {{"RCGT"}, {"200 RC", "joined: y", "."}},
        {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "2 \"Again\" \"Ann\"", "."}},
        {{"READ 1"}, {"240 Note follows", "first", "."}}};
    const std::vector<Exchange> after{select5,
                                      {{"READ 2"}, {"240 Note follows", "second", "."}},
                                      {{"RCPT 3"}, {"200 Send RC"}},
                                      {{"joined: y", "read: 1-2", "."}, {"200 Saved"}}};
    for (FakeStep drop : {fake::closeafter(1), fake::close(), fake::reset()}) {
        SCOPED_TRACE(drop.kind == FakeStep::Kind::closeafter ? "closed at the command" : "closed while idle");
        clearmessages();
        fe.messages.clear();
        FakeScript first = session(before);
        first.push_back(drop);
        FakeServer server({first, session(after)}, {});
        BellMenu* m = menu(server, "[pub]*");
        open(m);
        Node* topic = chooserow(1);
        auto* note = static_cast<BellNote*>(static_cast<BellTopic*>(topic)->item(1));
        EXPECT_NE(chooserow(1), topic);
        EXPECT_EQ(run(op::up), topic);
        EXPECT_EQ(chooserow(2), note) << messagetext().str();
        EXPECT_EQ(readfile(note->filename().str()), "second\n");
        EXPECT_EQ(fe.messages, std::vector<std::string>{});
        EXPECT_TRUE(static_cast<BellTopic*>(topic)->marks()->read.contains(2));
        finish(server);
        EXPECT_EQ(server.received(1), wire(after));
    }
}

TEST_F(BellTest, AServerThatDropsEveryConnectionLeavesTheNoteUnread)
{
    FakeScript first = session({publiclist, select5, {{"RCGT"}, {"200 RC", "joined: y", "."}},
                                {{"HEAD 1-3 SUBJECT,AUTHOR"}, {"240 Headers", "1 \"Hello\" \"Bob\"", "."}}});
    first.push_back(fake::closeafter(1));
    FakeScript dropping = session({});
    dropping.push_back(fake::closeafter(1));
    FakeServer server({first, dropping, dropping}, {});
    BellMenu* m = menu(server, "[pub]*");
    open(m);
    auto* topic = static_cast<BellTopic*>(chooserow(1));
    EXPECT_EQ(chooserow(1), topic);
    EXPECT_EQ(fe.messages, std::vector<std::string>{"Could not read the note from the server"});
    EXPECT_FALSE(topic->marks()->read.contains(1));
    EXPECT_FALSE(topic->marks()->changed) << "nothing to save";
    EXPECT_EQ(topic->item(0)->type(), ' ');
    EXPECT_EQ(server.accepted(), 2u) << "one new connection, no more";
    setcurrentobject(nullptr);
    while (!fe.windows.empty())
        fe.closewindow(fe.windows.back().get());
}
