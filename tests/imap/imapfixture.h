#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/cancel.h"
#include "engine/messages.h"
#include "engine/passwords.h"
#include "imap/imapcxn.h"
#include "tests/support/fakeserver.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Every IMAP test starts from no connection, no password kept and no
// Cancel, in a fresh working directory, and leaves none of them behind.
class ImapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetimap();
        passwords::forgetall();
        clearmessages();
        cancel::reset();
    }
    void TearDown() override
    {
        resetimap();
        passwords::forgetall();
        cancel::reset();
    }

    // The next password asked gets text.
    void password(const std::string& text) { fe.answerform({1, {text}, {}}); }

    TempDir dir;
    ScriptedFrontEnd fe;
};

// A connection that logs in and selects a folder of n messages, its
// commands tagged from first on, then reads a command and plays then.
inline FakeScript selectedfolder(const std::string& exists, FakeStep then, int first = 1)
{
    const auto tag = [first](int i) { return "A" + std::to_string(first + i); };
    return {fake::send("* OK [CAPABILITY IMAP4rev1] ready\r\n"),
            fake::expect(tag(0) + " LOGIN ada secret"),
            fake::send(tag(0) + " OK in\r\n"),
            fake::expect(tag(1) + " CAPABILITY"),
            fake::send(tag(1) + " OK\r\n"),
            fake::expect(tag(2) + " SELECT INBOX"),
            fake::send("* " + exists + " EXISTS\r\n" + tag(2) + " OK\r\n"),
            fake::expectany(),
            std::move(then)};
}
