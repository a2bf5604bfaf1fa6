#pragma once

#include <cstdint>
#include <memory>

#include "engine/string.h"
#include "ftp/ftpreplies.h"
#include "net/cxn.h"
#include "net/address.h"
#include "net/listener.h"

// The control connection to one FTP site, shared by every FTP menu and file
// on the same host text (the key, as typed: "user@" and ":port" and all). It
// is logged in once; the last user's release sends "QUIT" and closes it.
class FTPCxn final : public Cxn {
public:
    // How long a data connection may take to arrive after a listing or file
    // was asked for: a server that never connects ends in "Cannot create data
    // connection" on its own. Cancel ends the wait sooner.
    static constexpr int acceptlimitms = 30000;
    // Tests shorten the wait; a negative value waits for Cancel alone.
    static void setacceptlimit(int ms);

    // How data connections are made: passive first (extended, then the
    // classic form), active when the server refuses both or the settings
    // force it. The first way that works is kept for the connection.
    enum class DataMode { untried, extended, passive, active };

    FTPCxn(std::unique_ptr<sockstream> stream, const String& host);
    ~FTPCxn() override;

    // The logged-in connection for host: the shared one when it is still
    // usable, else a new log-in. A host text "user@site" logs in as that
    // user, asking for the password; any other logs in anonymously. Null
    // after reporting why not.
    static FTPCxn* connect(const String& host);

    // Asks for a listing of path (MLSD when the server offers it, else
    // "NLST -LF"), a data connection made first. False after reporting why not.
    bool list(const String& path);
    // Whether list() asks for a machine listing (MLSD).
    bool machinelisting() const { return m_features.mlst; }
    // Asks for the file at path, in the image type when binary. With an
    // offset, asks first to start there; restarted tells whether the server
    // agreed (350), else the file comes whole. False after reporting why not.
    bool retrieve(const String& path, bool binary, long long offset = 0, bool* restarted = nullptr);
    // The data connection for the listing or file asked for; null after
    // reporting "Cannot create data connection".
    std::unique_ptr<sockstream> acceptdata();

    // The size of the file at path, -1 when the server does not tell.
    long long size(const String& path);
    // The modification time of the file at path ("YYYYMMDDHHMMSS", UTC), empty
    // when the server does not tell.
    String modified(const String& path);
    const Features& features() const { return m_features; }
    // Where a user's own log-in starts (PWD), ending in "/"; empty for an
    // anonymous one or when the server did not say.
    const String& home() const { return m_home; }
    DataMode datamode() const { return m_mode; }

    // A transfer broken off leaves its end-of-transfer reply unread (see
    // abandon()); the users of such a connection log in afresh.
    bool usable();

private:
    enum class Announced { ok, refused, failed };
    // Makes the data connection ready the way the connection's mode says.
    Announced announce();
    // EPSV or PASV, then a connection to the control connection's peer at
    // the port the reply names.
    Announced passive(bool extended);
    // Listens at the control connection's own address and sends PORT.
    Announced active();
    // Logs in as account (anonymous when empty); false after reporting why not.
    bool login(const String& account);
    // Asks FEAT and remembers what it offers; false when the server would
    // answer only after the log-in.
    bool readfeatures();
    // Turns the control connection to TLS (AUTH TLS, PBSZ 0, PROT P), so
    // that the log-in and every data connection are protected too.
    bool secure();
    // Logs in afresh (asking a user's password again) and sets the image
    // type again when it was set.
    bool reconnect() override;
    // Tells the user why a listing or file could not be asked for.
    void failed(Announced announced, const char* refused);

    Listener m_listener;
    std::unique_ptr<sockstream> m_passive;
    DataMode m_mode = DataMode::untried;
    Features m_features;
    String m_home;
    // Data connections speak TLS, taking up the control connection's session.
    bool m_private = false;
    // The server was told "TYPE I": a new connection is told again.
    bool m_image = false;
};

// "PORT a,b,c,d,p1,p2" for a listener at address and port.
String portcommand(const IPv4Address& address, std::uint16_t port);

// A host text "user@site" split: the user (empty for anonymous) and the site.
void splituser(const String& host, String& user, String& site);
// What protected the last control connection to the site of a host text,
// in words (empty before one was made), and the Connection line the info
// texts end with when it spoke TLS.
String ftpprotection(const String& host);
String ftpconnectionline(const String& host);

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
