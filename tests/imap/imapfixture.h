#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/cancel.h"
#include "engine/messages.h"
#include "engine/passwords.h"
#include "imap/imapcxn.h"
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
