#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "mail/mailfolder.h"
#include "mail/mailmessage.h"
#include "tests/support/files.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// A working directory whose "mail/" folder is the mail path, the login jdoe,
// a debug log, and the settings and identity put back afterwards.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DEBUGWIN");
        opendebuglog();
        clearmessages();
        cancel::reset();
        setcurrentobject(nullptr);
        std::filesystem::create_directory(dir.path() / "mail");
        settings().mailpath = (dir.path() / "mail").string() + "/";
        user() = User();
        user().loginname = "jdoe";
        user().fullname = "Jane Doe";
        user().machinename = "pc7.campus";
        user().email = "jdoe@campus";
        user().loggedin = true;
    }
    void TearDown() override
    {
        closedebuglog();
        settings() = m_settings;
        user() = m_user;
        cancel::reset();
        setcurrentobject(nullptr);
    }

    std::string mailfile(const std::string& name) const { return settings().mailpath.str() + name; }
    void inbox(const std::string& bytes) const { writefile(mailfile("jdoe"), bytes); }

    // A folder made by the factory from a menu line with this selector.
    static std::unique_ptr<MailFolder> folder(const std::string& selector, const std::string& name = "Mail")
    {
        std::unique_ptr<Node> made = makeobject(Command(op::none, "1" + name + "\t" + selector), nullptr);
        return std::unique_ptr<MailFolder>(dynamic_cast<MailFolder*>(made.release()));
    }

    // Hands object to a new window, which deletes it when the test ends.
    template <class T> T* inwindow(std::unique_ptr<T> object, ScriptedWindow** window = nullptr)
    {
        T* raw = object.release();
        ScriptedWindow* w = fe.show(raw);
        if (window)
            *window = w;
        return raw;
    }

    static MailMessage* message(MailFolder& f, int index) { return dynamic_cast<MailMessage*>(f.item(index)); }

    static bool logged(const std::string& line)
    {
        std::string log = "\n" + readfile("debug.out");
        return log.find("\n" + line + "\n") != std::string::npos;
    }

    TempDir dir;
    ScriptedFrontEnd fe;

private:
    Settings m_settings = settings();
    User m_user = user();
};
