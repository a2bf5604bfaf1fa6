#pragma once

#include <cstdint>
#include <memory>

#include "engine/string.h"
#include "net/cxn.h"
#include "net/address.h"
#include "net/listener.h"

// The control connection to one anonymous FTP site, shared by every FTP menu
// and file on the same host text (the key, as typed, ":port" and all). It is
// logged in once; the last user's release sends "QUIT" and closes it.
class FTPCxn final : public Cxn {
public:
    // How long a data connection may take to arrive after a listing or file
    // was asked for: a server that never connects ends in "Cannot create data
    // connection" on its own. Cancel ends the wait sooner.
    static constexpr int acceptlimitms = 30000;
    // Tests shorten the wait; a negative value waits for Cancel alone.
    static void setacceptlimit(int ms);

    FTPCxn(std::unique_ptr<sockstream> stream, const String& host);
    ~FTPCxn() override;

    // The logged-in connection for host: the shared one when it is still
    // usable, else a new log-in. Null after reporting why not.
    static FTPCxn* connect(const String& host);

    // Asks for a listing of path, a data connection announced first. False
    // after reporting why not.
    bool list(const String& path);
    // Asks for the file at path, in the image type when binary. False after
    // reporting why not.
    bool retrieve(const String& path, bool binary);
    // The data connection the server opened to the announced address; null
    // after reporting "Cannot create data connection".
    std::unique_ptr<sockstream> acceptdata();

    // A transfer broken off leaves its end-of-transfer reply unread (see
    // abandon()); the users of such a connection log in afresh.
    bool usable();

private:
    enum class Announced { ok, refused, failed };
    // Listens at the control connection's own address and sends PORT.
    Announced announce();

    // Turns the control connection to TLS (AUTH TLS, PBSZ 0, PROT P), so
    // that the log-in and every data connection are protected too.
    bool secure();

    Listener m_listener;
    // Data connections speak TLS, taking up the control connection's session.
    bool m_private = false;
};

// "PORT a,b,c,d,p1,p2" for a listener at address and port.
String portcommand(const IPv4Address& address, std::uint16_t port);

// The open FTP control connections, newest first.
CxnList& ftpcxns();

// One FTP object's reference to its site's connection: taken on the first
// fetch, given back when the object goes.
class FTPHold {
public:
    FTPHold() = default;
    ~FTPHold();
    FTPHold(const FTPHold&) = delete;
    FTPHold& operator=(const FTPHold&) = delete;

    // The connection to host, logged in anew when the one held was abandoned
    // or has failed; null after reporting why not.
    FTPCxn* obtain(const String& host);

private:
    void drop();
    FTPCxn* m_cxn = nullptr;
};
