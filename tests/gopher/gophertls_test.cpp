#include <gtest/gtest.h>

#include "engine/options.h"
#include "gopher/gopherinfo.h"
#include "gopher/gophermenu.h"
#include "gopher/gopherserver.h"
#include "tests/gopher/gopherscripts.h"
#include "tests/support/tlsserver.h"

using namespace gopherscript;

namespace {

class GopherTLS : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        options::clear();
        options::store("tls.cafile", ca.writecafile("ca.pem"));
    }
    void TearDown() override
    {
        FetchTest::TearDown();
        options::clear();
    }
    TestCA ca;
};

}

TEST(GopherServer, ItemsOfTheSameServerInheritTLSAndOthersDoNot)
{
    Endpoint from{"h.example", 7443, true, "gophers"};
    const struct {
        const char* line;
        const char* after;
    } cases[] = {
        {"Sub\t/sub\th.example\t7443", "Sub\t/sub\tgophers://h.example\t7443"},
        {"Sub\t/sub\th.example\t7443\t+", "Sub\t/sub\tgophers://h.example\t7443\t+"},
        {"Sub\t/sub\th.example\t7443\r", "Sub\t/sub\tgophers://h.example\t7443\r"},
        {"Sub\t/sub\th.example\t70", "Sub\t/sub\th.example\t70"},
        {"Sub\t/sub\tother.example\t7443", "Sub\t/sub\tother.example\t7443"},
        {"Sub\t/sub\th.example", "Sub\t/sub\th.example"},
        {"no tabs", "no tabs"},
    };
    for (const auto& c : cases) {
        String line(c.line);
        inherittls(line, from);
        EXPECT_EQ(line.str(), c.after) << c.line;
    }
    const struct {
        const char* host;
        bool tls;
        const char* bare;
    } hosts[] = {{"gophers://h", true, "h"}, {"GOPHERS://h", true, "h"}, {"gopher://h", false, "h"}, {"h", false, "h"}};
    for (const auto& h : hosts) {
        ItemAddress a;
        a.host = h.host;
        a.port = 7443;
        Endpoint e = gopherendpoint(a);
        EXPECT_EQ(e.tls, h.tls) << h.host;
        EXPECT_EQ(e.host.str(), h.bare) << h.host;
        EXPECT_EQ(e.port, 7443) << h.host;
    }
}

TEST_F(GopherTLS, AMenuOverTLSLeadsToItsOwnItemsOverTLS)
{
    std::vector<std::string> heard;
    std::string port;
    {
        TLSServer server(ca.issue({"127.0.0.1"}), [&](TLSPeer& peer) {
            std::string selector;
            if (!peer.starttls() || !peer.readline(selector))
                return;
            heard.push_back(selector);
            if (selector == "/campus")
                peer.send("1Sub\t/sub\t127.0.0.1\t" + port + "\r\n0Elsewhere\t/x\tother.example\t70\r\n.\r\n");
            else
                peer.send("0Doc\t/doc\t127.0.0.1\t" + port + "\r\n.\r\n");
        });
        port = std::to_string(server.port());
        auto* menu = new GopherMenu(nullptr, "Main Menu\t/campus\tgophers://127.0.0.1\t" + port, true);
        fe.show(menu);
        EXPECT_EQ(menu->current(nocommand()), menu);
        ASSERT_EQ(menu->count(), 2);
        auto* sub = dynamic_cast<GopherMenu*>(menu->item(0));
        ASSERT_NE(sub, nullptr);
        const ItemAddress& where = static_cast<const GopherMenu*>(sub)->address();
        EXPECT_EQ(where.host.str(), "gophers://127.0.0.1");
        EXPECT_EQ(where.port, server.port());
        EXPECT_EQ(dynamic_cast<const GopherMenu*>(menu->item(1)), nullptr);
        EXPECT_EQ(sub->current(nocommand()), sub);
        EXPECT_EQ(sub->count(), 1);
        String protection = sub->protection();
        EXPECT_TRUE(protection.startswith("TLSv1.")) << protection.str();
        EXPECT_NE(protection.find("certificate verified"), -1) << protection.str();
        String info = gopherlocation("", "Sub", where);
        EXPECT_NE(info.str().find("     Connection  : " + protection.str()), std::string::npos) << info.str();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"/campus", "/sub"}));
    EXPECT_TRUE(fe.certquestions.empty());
    EXPECT_TRUE(fe.messages.empty());
}
