#include "ftp/ftpcxn.h"

#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "net/endpoint.h"

namespace {

int g_acceptlimit = FTPCxn::acceptlimitms;

constexpr char aborted[] = "Connection aborted by user";

// A log-in step that failed: a Cancel during it is reported as such, anything
// else with the step's own message.
void loginfailed(const char* message)
{
    if (cancel::pressed()) {
        reporterror(aborted);
        return;
    }
    reporterror(message);
}

}

void FTPCxn::setacceptlimit(int ms)
{
    g_acceptlimit = ms;
}

FTPCxn::FTPCxn(std::unique_ptr<sockstream> stream, const String& host) : Cxn(std::move(stream), host) {}

FTPCxn::~FTPCxn()
{
    stream().sendline("QUIT");
    m_listener.close();
}

CxnList& ftpcxns()
{
    static CxnList list;
    return list;
}

bool FTPCxn::usable()
{
    return !abandoned() && !stream().failed();
}

FTPCxn* FTPCxn::connect(const String& host)
{
    if (Cxn* found = findcxn(host, ftpcxns())) {
        auto* shared = static_cast<FTPCxn*>(found);
        if (shared->usable())
            return shared;
        // Newer connections are linked in front, so this one is given back
        // and the new log-in below is what later users find.
        releasecxn(found, ftpcxns());
    }

    showstatus("Connecting to FTP server...");
    // "ftpes://HOST" asks for explicit TLS before the log-in.
    Endpoint e = Endpoint::read(host, {{"ftp", 21, false}, {"ftpes", 21, false}}, 21);
    auto stream = std::make_unique<sockstream>(e.host, e.port);
    if (cancel::pressed()) {
        reporterror(aborted);
        return nullptr;
    }
    if (stream->failed()) {
        reporterror("Could not connect to ftp host " + host);
        return nullptr;
    }
    auto cxn = std::make_unique<FTPCxn>(std::move(stream), host);
    if (!cxn->okayresp('2')) {
        loginfailed("Could not connect: bad connect message from FTP server");
        return nullptr;
    }
    if (e.scheme == "ftpes" && !cxn->secure()) {
        loginfailed("Could not connect: the FTP server did not turn to TLS");
        return nullptr;
    }
    showstatus("Logging in...");
    if (!cxn->command("USER anonymous", '3')) {
        loginfailed("Could not connect: anonymous access not allowed");
        return nullptr;
    }
    if (!cxn->command("PASS -" + user().email, '2')) {
        loginfailed("Could not connect: anonymous password not accepted");
        return nullptr;
    }
    auto* linked = static_cast<FTPCxn*>(ftpcxns().link(std::move(cxn)));
    if (!errorpending())
        showstatus("");
    return linked;
}

bool FTPCxn::secure()
{
    if (!command("AUTH TLS", '2') || replycode() != 234 || !stream().starttls())
        return false;
    if (!command("PBSZ 0", '2') || !command("PROT P", '2'))
        return false;
    m_private = true;
    return true;
}

String portcommand(const IPv4Address& address, std::uint16_t port)
{
    std::string text = "PORT ";
    for (std::uint8_t byte : address.bytes)
        text += std::to_string(byte) + ',';
    text += std::to_string(port >> 8) + ',' + std::to_string(port & 0xff);
    return String(std::move(text));
}

FTPCxn::Announced FTPCxn::announce()
{
    m_listener = newsock(0, stream().rdbuf()->descriptor());
    std::optional<IPv4Address> address;
    std::uint16_t port = 0;
    if (!m_listener.failed()) {
        address = m_listener.localaddr();
        port = m_listener.localport();
    }
    if (m_listener.failed() || !address || port == 0) {
        debug("Somethin' happened in socket/bind/listen/getsockname");
        reporterror("Could not make data connection (GETNAME)");
        m_listener.close();
        return Announced::failed;
    }
    String text = portcommand(*address, port);
    debug(text);
    return command(text, '2') ? Announced::ok : Announced::refused;
}

bool FTPCxn::list(const String& path)
{
    constexpr char refused[] = "Cannot get a listing of the menu";
    Announced announced = announce();
    if (announced != Announced::ok) {
        debug("Port command failed");
        if (announced == Announced::refused)
            reporterror(refused);
        return false;
    }
    stream().sendline("NLST -LF " + path);
    if (stream().failed())
        debug("CXN HAS FAILED");
    if (!okayresp('1')) {
        reporterror(refused);
        return false;
    }
    return true;
}

bool FTPCxn::retrieve(const String& path, bool binary)
{
    constexpr char refused[] = "Cannot retrieve the item";
    Announced announced = announce();
    if (announced != Announced::ok) {
        debug("PORT command failed");
        if (announced == Announced::refused)
            reporterror(refused);
        return false;
    }
    if (binary) {
        debug("FTP: Retrieving a binary file");
        if (!command("TYPE I", '2')) {
            reporterror("Could not set type to binary");
            return false;
        }
    }
    if (!command("RETR " + path, '1')) {
        reporterror(refused);
        return false;
    }
    return true;
}

std::unique_ptr<sockstream> FTPCxn::acceptdata()
{
    std::unique_ptr<sockstream> data = accept(m_listener, g_acceptlimit);
    m_listener.close();
    // The server may refuse a data connection that does not take up the
    // control connection's TLS session, so it is offered again.
    if (data && m_private && !data->starttls(stream().rdbuf())) {
        debug("The data connection's TLS failed");
        data.reset();
    }
    if (!data) {
        // The server still owes the reply that ends the transfer it announced.
        abandon();
        reporterror("Cannot create data connection");
    }
    return data;
}

FTPHold::~FTPHold()
{
    drop();
}

void FTPHold::drop()
{
    releasecxn(m_cxn, ftpcxns());
    m_cxn = nullptr;
}

FTPCxn* FTPHold::obtain(const String& host)
{
    if (m_cxn && !m_cxn->usable())
        drop();
    if (!m_cxn)
        m_cxn = FTPCxn::connect(host);
    return m_cxn;
}
