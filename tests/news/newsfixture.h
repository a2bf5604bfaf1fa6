#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/passwords.h"
#include "engine/settings.h"
#include "news/nntpcxn.h"
#include "tests/support/fakeserver.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Every news test starts from no news connection and no loaded newsrc, in a
// fresh working directory, and leaves none behind.
class NewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetnews();
        clearmessages();
        cancel::reset();
        setplaceholderuser();
        setcurrentobject(nullptr);
        options::clear();
        passwords::forgetall();
        m_host = settings().nntphost;
    }
    void TearDown() override
    {
        setcurrentobject(nullptr);
        // The trees in windows hold references on the connection: they go first.
        while (!fe.windows.empty())
            fe.closewindow(fe.windows.front().get());
        resetnews();
        settings().nntphost = m_host;
        fe.onevents = nullptr;
        cancel::reset();
        options::clear();
        passwords::forgetall();
    }

    // Hands root to a new window, which owns it from here on.
    template <typename T> T* shown(std::unique_ptr<T> root)
    {
        T* node = root.release();
        fe.show(node);
        return node;
    }

    // Points the news host at server.
    void use(const FakeServer& server) { settings().nntphost = server.hostport(); }
    void newsrcfile(const std::string& text) { writefile("newsrc.CNF", text); }
    std::string savednewsrc() { return readfile("newsrc.CNF"); }

    // What the client sent on connection i, once it has closed it, the
    // CAPABILITIES every session opens with included.
    static std::string sent(const FakeServer& server, std::size_t i = 0)
    {
        server.waitdone();
        return server.received(i);
    }

    TempDir dir;
    ScriptedFrontEnd fe;

private:
    String m_host;
};

namespace newsscript {

// The server's greeting alone.
inline FakeStep greeting() { return fake::send("200 campus news ready (posting ok)\r\n"); }

// The greeting and the client's question for the server's capabilities,
// answered as a reader without STARTTLS or a log-in, which is how every
// plain session starts.
inline std::vector<FakeStep> greet()
{
    return {greeting(), fake::expect("CAPABILITIES"),
            fake::sendlines({"101 Capability list:", "VERSION 2", "READER", "."})};
}

// Expects command, answers with the lines (each CR LF).
inline std::vector<FakeStep> ask(const std::string& command, const std::vector<std::string>& lines)
{
    return {fake::expect(command), fake::sendlines(lines)};
}

// One command expected and its one-line reply.
inline std::vector<FakeStep> say(const std::string& command, const std::string& reply)
{
    return {fake::expect(command), fake::send(reply + "\r\n")};
}

// A server whose CAPABILITIES reply is capabilities (the "101" line and the
// "." added), then the exchanges.
inline FakeScript offering(const std::vector<std::string>& capabilities,
                           std::initializer_list<std::vector<FakeStep>> exchanges)
{
    FakeScript s{greeting(), fake::expect("CAPABILITIES"), fake::send("101 Capability list:\r\n"),
                 fake::sendlines(capabilities), fake::send(".\r\n")};
    for (const auto& e : exchanges)
        s.insert(s.end(), e.begin(), e.end());
    return s;
}

inline FakeScript script(std::initializer_list<std::vector<FakeStep>> exchanges)
{
    FakeScript s = greet();
    for (const auto& e : exchanges)
        s.insert(s.end(), e.begin(), e.end());
    return s;
}

}
