#pragma once

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "engine/factory.h"
#include "ftp/ftpcxn.h"
#include "ftp/ftpmenu.h"
#include "tests/support/fakeserver.h"
#include "tests/support/scriptedfrontend.h"
#include "tests/support/tempdir.h"

// Control connections of an anonymous FTP server for FakeServer, built from
// pieces: the log-in, then one exchange per listing or file.
namespace ftpscript {

inline const std::string email = "ada@campus.example";

inline FakeScript operator+(FakeScript a, const FakeScript& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// FEAT answered with features (one a line), or refused as by a server
// that knows no extensions when there are none, then the log-in.
inline FakeScript login(const std::vector<std::string>& features = {})
{
    std::string feat = "500 FEAT not understood\r\n";
    if (!features.empty()) {
        feat = "211-Features:\r\n";
        for (const std::string& f : features)
            feat += " " + f + "\r\n";
        feat += "211 End\r\n";
    }
    return {fake::send("220 Campus FTP ready\r\n"), fake::expect("FEAT"), fake::send(std::move(feat)),
            fake::expect("USER anonymous"), fake::send("331 Send your e-mail address as password\r\n"),
            fake::expect("PASS -" + email), fake::send("230 Welcome\r\n")};
}

// A listing of path whose data connection carries data, ended by reply.
inline FakeScript listing(const std::string& path, std::string data, std::string reply = "226 Transfer complete\r\n")
{
    return {fake::expectany(), fake::send("200 PORT command successful\r\n"), fake::expect("NLST -LF " + path),
            fake::send("150 Here comes the listing\r\n"), fake::senddata(std::move(data)),
            fake::send(std::move(reply))};
}

// A file at path in the image type (binary) or as it is.
inline FakeScript file(const std::string& path, std::string data, bool binary,
                       std::string reply = "226 Transfer complete\r\n")
{
    FakeScript s = {fake::expectany(), fake::send("200 PORT command successful\r\n")};
    if (binary)
        s = s + FakeScript{fake::expect("TYPE I"), fake::send("200 Switching to Binary mode\r\n")};
    return s + FakeScript{fake::expect("RETR " + path), fake::send("150 Opening data connection\r\n"),
                          fake::senddata(std::move(data)), fake::send(std::move(reply))};
}

// What the client sent, its PORT commands' numbers checked and replaced by
// "<port>" (the listener's port is the system's choice): every PORT must
// name the loopback address of the control connection.
inline std::string transcript(const FakeServer& server, std::size_t connection = 0)
{
    static const std::regex port("PORT 127,0,0,1,([0-9]{1,3}),([0-9]{1,3})\r\n");
    return std::regex_replace(server.received(connection), port, "PORT <port>\r\n");
}

inline std::string lines(const std::vector<std::string>& all)
{
    std::string out;
    for (const std::string& l : all)
        out += l + "\r\n";
    return out;
}

// The log-in as the client sends it.
inline std::string sentlogin()
{
    return lines({"FEAT", "USER anonymous", "PASS -" + email});
}

// An FTP item's descriptor (type character first) for path on server.
inline std::string item(char type, const std::string& name, const FakeServer& server, const std::string& path)
{
    return type + name + "\tftp:" + server.hostport() + "@" + path + "\t" + server.hostport() + "\t21";
}

// The FTP menu of path on server, as the factory makes it.
inline std::unique_ptr<FTP> directory(const FakeServer& server, const std::string& path)
{
    std::unique_ptr<Node> made = makeobject(Command(op::none, item('1', "Archive", server, path)), nullptr);
    return std::unique_ptr<FTP>(dynamic_cast<FTP*>(made.release()));
}

// Presses Cancel as soon as the client has read all the server sent and waits for more.
inline void cancelwhenwaiting(ScriptedFrontEnd& fe, const FakeServer& server)
{
    fe.onevents = [&server] {
        if (server.clientwaiting())
            cancel::press();
    };
}

// Every FTP test: a working directory of its own, a known e-mail address,
// a short wait for data connections, and no interrupt left behind. Data
// connections are active (PORT) unless a test clears the setting: the
// scripts above announce them that way.
class FTPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearmessages();
        cancel::reset();
        user().email = email;
        FTPCxn::setacceptlimit(300);
        options::clear();
        options::store("ftp.active", "yes");
    }
    void TearDown() override
    {
        fe.onevents = nullptr;
        cancel::reset();
        FTPCxn::setacceptlimit(FTPCxn::acceptlimitms);
        options::clear();
        setplaceholderuser();
    }

    TempDir dir;
    ScriptedFrontEnd fe;
};

}
