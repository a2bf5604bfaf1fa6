#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "tests/support/fakeserver.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Connections of a Gopher-style server for FakeServer: each reads the whole
// request, answers, and ends its reply by ending the connection. A reply may
// list items that lead back to the same server with fake::portmark.
namespace gopherscript {

// Reads one request line, then sends text.
inline FakeScript answer(std::string text)
{
    return {fake::until("\r\n"), fake::sendhere(std::move(text))};
}

// Reads a request that carries a data block up to its closing "." line, then sends text.
inline FakeScript answerblock(std::string text)
{
    return {fake::until("\r\n.\r\n"), fake::sendhere(std::move(text))};
}

// Reads one request line, sends text, then keeps the connection open and silent.
inline FakeScript answerandhang(std::string text)
{
    FakeScript script = answer(std::move(text));
    script.push_back(fake::hang());
    return script;
}

// Replies cut at random points, the same ones for the same seed.
inline FakeServer::Options split(unsigned seed = 1)
{
    return {seed};
}

// Presses Cancel as soon as the client has read all server sent and waits for more.
inline void cancelwhenwaiting(ScriptedFrontEnd& fe, const FakeServer& server)
{
    fe.onevents = [&server] {
        if (server.clientwaiting())
            cancel::press();
    };
}

// The host and port fields of a menu line for an item on server.
inline std::string at(const FakeServer& server)
{
    return "\t127.0.0.1\t" + std::to_string(server.port());
}

// A Gopher fetch's test: its own directory and front end, no message or
// interrupt left from another, and no event hook left behind.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
    }
    void TearDown() override
    {
        fe.onevents = nullptr;
        cancel::reset();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}
