#include <string>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "ftp/ftpcxn.h"

namespace {

int g_acceptlimit = FTPCxn::acceptlimitms;

constexpr char nodata[] = "Cannot create data connection";

}

void FTPCxn::setacceptlimit(int ms)
{
    g_acceptlimit = ms;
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
    m_passive.reset();
    m_listener.close();
    if (m_mode == DataMode::untried && options::flag("ftp.active", false))
        m_mode = DataMode::active;
    for (DataMode mode : {DataMode::extended, DataMode::passive}) {
        if (m_mode != DataMode::untried && m_mode != mode)
            continue;
        Announced a = passive(mode == DataMode::extended);
        if (a == Announced::ok)
            m_mode = mode;
        if (a != Announced::refused || m_mode == mode)
            return a;
    }
    Announced a = active();
    if (a == Announced::ok)
        m_mode = DataMode::active;
    return a;
}

FTPCxn::Announced FTPCxn::passive(bool extended)
{
    const char* verb = extended ? "EPSV" : "PASV";
    if (!command(verb, '2')) {
        // A refusal sends the client on to the next way; anything else (a
        // broken connection, a server too busy) ends the attempt.
        if (replycode() / 100 == 5)
            return Announced::refused;
        // A connection the server dropped is opened afresh by the caller,
        // which tells the user when that fails too.
        if (!dropped())
            reporterror(nodata);
        return Announced::failed;
    }
    std::optional<IPv4Address> peer = stream().rdbuf()->peeraddr();
    std::optional<std::uint16_t> port;
    if (extended) {
        port = epsvport(lastresponse());
    } else if (std::optional<PassiveTarget> target = pasvtarget(lastresponse())) {
        // The data connection goes where the control connection goes: a
        // reply that names another address is a server behind a translating
        // router, or one that tries to send the client elsewhere.
        if (peer && target->address != *peer)
            debug("FTP: PASV named " + target->address.dotted().str() + "; using the server's own address");
        port = target->port;
    }
    if (!port || !peer) {
        debug(String("FTP: unreadable ") + verb + " reply: " + lastresponse().str());
        return Announced::refused;
    }
    auto data = std::make_unique<sockstream>(peer->dotted(), *port);
    if (data->failed()) {
        reporterror(nodata);
        return Announced::failed;
    }
    m_passive = std::move(data);
    return Announced::ok;
}

FTPCxn::Announced FTPCxn::active()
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

std::unique_ptr<sockstream> FTPCxn::acceptdata()
{
    std::unique_ptr<sockstream> data = std::move(m_passive);
    if (!data) {
        // Only the server may connect: the peer of this control connection.
        data = accept(m_listener, g_acceptlimit, stream().rdbuf()->peeraddr());
        m_listener.close();
    }
    // Only now, after the server's go-ahead, does the server take the
    // handshake; it may refuse a data connection that does not take up the
    // control connection's TLS session, so that session is offered again.
    if (data && m_private && !data->starttls(stream().rdbuf())) {
        debug("The data connection's TLS failed");
        data.reset();
    }
    if (!data) {
        // The server still owes the reply that ends the transfer it announced.
        abandon();
        reporterror(nodata);
    }
    return data;
}
