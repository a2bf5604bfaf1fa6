#include "ftp/ftpcxn.h"

#include <algorithm>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "net/certstore.h"
#include "net/tlslink.h"

namespace {

constexpr char aborted[] = "Connection aborted by user";

// A log-in step that failed: a Cancel during it is reported as such, anything
// else with the step's own message.
void loginfailed(const String& message)
{
    if (cancel::pressed()) {
        reporterror(aborted);
        return;
    }
    reporterror(message);
}

// Asks for the password of user on site with a hidden field; false on Cancel.
bool askpassword(const String& user, const String& site, String& password)
{
    Form form;
    form.lines.push_back("Log in to " + site + " as " + user + '.');
    form.fields.push_back(FormField{"Password:", &password, true});
    return frontend().promptform("FTP Log-in", form) == 1;
}

// A host text without its "ftpes://", which asks for TLS before the log-in.
bool explicittls(const String& host)
{
    return String(host.sub(0, 8)).lower() == "ftpes://";
}

String withoutscheme(const String& host)
{
    return explicittls(host) ? String(host.sub(8)) : host;
}

void wipe(String& secret)
{
    std::fill(secret.str().begin(), secret.str().end(), '\0');
    secret.str().clear();
}

}

void splituser(const String& host, String& user, String& site)
{
    long at = host.rfind('@');
    user = at < 0 ? String() : String(host.sub(0, at));
    site = at < 0 ? host : String(host.sub(at + 1));
}

namespace {

// The host and port a host text's control connection goes to.
void siteof(const String& host, String& sitehost, std::uint16_t& siteport)
{
    String user, site;
    splituser(withoutscheme(host), user, site);
    splithostport(site, 21, sitehost, siteport);
}

}

String ftpprotection(const String& host)
{
    String sitehost;
    std::uint16_t siteport = 21;
    siteof(host, sitehost, siteport);
    return protectiontext(sitehost, siteport);
}

String ftpconnectionline(const String& host)
{
    String sitehost;
    std::uint16_t siteport = 21;
    siteof(host, sitehost, siteport);
    return connectionline(sitehost, siteport);
}

FTPCxn::FTPCxn(std::unique_ptr<sockstream> stream, const String& host) : Cxn(std::move(stream), host)
{
    setclosingcode(421);
}

FTPCxn::~FTPCxn()
{
    stream().sendline("QUIT");
    m_passive.reset();
    m_listener.close();
}

CxnList& ftpcxns()
{
    // Built at the first call, so no user can reach the list before it exists.
    static CxnList list;
    return list;
}

bool FTPCxn::usable()
{
    // Both tests are needed: an abandoned connection may still be open, but it has an unread reply
    // waiting.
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

    // "ftpes://" asks for TLS before the log-in whatever FEAT says.
    String user, site;
    splituser(withoutscheme(host), user, site);
    showstatus("Connecting to FTP server...");
    auto stream = std::make_unique<sockstream>(site, 21);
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
    // FEAT comes first, so that TLS, when offered, protects the log-in too.
    bool featured = cxn->readfeatures();
    String sitehost;
    std::uint16_t siteport = 21;
    siteof(host, sitehost, siteport);
    if (explicittls(host) || cxn->m_features.authtls) {
        if (!cxn->secure()) {
            loginfailed("Could not connect: the FTP server did not turn to TLS");
            return nullptr;
        }
        notestarttls(sitehost, siteport);
    } else if (downgraded(sitehost, siteport)) {
        reporterror("Could not connect to ftp host " + host);
        return nullptr;
    }
    if (!cxn->login(user))
        return nullptr;
    if (!featured)
        cxn->readfeatures();
    // A user's site starts in the user's own directory, as the server has it.
    if (!user.empty() && cxn->command("PWD", '2')) {
        cxn->m_home = pwdreply(cxn->lastresponse());
        if (!cxn->m_home.empty() && cxn->m_home[cxn->m_home.length() - 1] != '/')
            cxn->m_home += '/';
    }
    auto* linked = static_cast<FTPCxn*>(ftpcxns().link(std::move(cxn)));
    if (!errorpending())
        showstatus("");
    return linked;
}

bool FTPCxn::login(const String& account)
{
    showstatus("Logging in...");
    if (account.empty()) {
        if (!command("USER anonymous", '3')) {
            loginfailed("Could not connect: anonymous access not allowed");
            return false;
        }
        if (!command("PASS -" + user().email, '2')) {
            loginfailed("Could not connect: anonymous password not accepted");
            return false;
        }
        return true;
    }
    if (!command("USER " + account, '3')) {
        // A user who needs no password is logged in at once.
        if (replycode() / 100 == 2)
            return true;
        loginfailed("Could not connect: the server does not let " + account + " log in");
        return false;
    }
    String password;
    String site;
    String ignored;
    splituser(withoutscheme(name()), ignored, site);
    if (!askpassword(account, site, password)) {
        wipe(password);
        reporterror(aborted);
        return false;
    }
    // The line is built in place and wiped, so the password is copied nowhere.
    String line = "PASS ";
    sockstream::appendoneline(line, password);
    wipe(password);
    stream().sendline(line);
    wipe(line);
    if (!okayresp('2')) {
        loginfailed("Could not connect: password not accepted for " + account);
        return false;
    }
    return true;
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

bool FTPCxn::readfeatures()
{
    // Servers that know no FEAT refuse it in one line; a reply of several
    // lines lists one extension a line, between its first and last. A server
    // that wants the log-in first says so with 530.
    command("FEAT", '2');
    const Reply& reply = lastreply();
    if (replycode() == 530)
        return false;
    if (replycode() != 211 || reply.first[3] != '-')
        return true;
    for (std::size_t i = 0; i + 1 < reply.more.size(); ++i)
        m_features.take(reply.more[i]);
    return true;
}

bool FTPCxn::reconnect()
{
    String account, site;
    splituser(withoutscheme(name()), account, site);
    auto fresh = std::make_unique<sockstream>(site, 21);
    if (fresh->failed())
        return false;
    reopen(std::move(fresh));
    if (!okayresp('2'))
        return false;
    // A connection that was in TLS is so again before the log-in.
    if (m_private && !secure())
        return false;
    return login(account) && (!m_image || command("TYPE I", '2'));
}

bool FTPCxn::list(const String& path)
{
    Announced announced = Announced::ok;
    bool asked = again([&] {
        announced = announce();
        if (announced != Announced::ok)
            return false;
        stream().sendline((machinelisting() ? "MLSD " : "NLST -LF ") + path);
        if (stream().failed())
            debug("CXN HAS FAILED");
        if (okayresp('1'))
            return true;
        m_passive.reset();
        return false;
    });
    if (asked)
        return true;
    if (announced != Announced::ok)
        debug("Port command failed");
    failed(announced, "Cannot get a listing of the menu");
    return false;
}

bool FTPCxn::retrieve(const String& path, bool binary, long long offset, bool* restarted)
{
    Announced announced = Announced::ok;
    bool typed = true;
    bool asked = again([&] {
        if (restarted)
            *restarted = false;
        announced = announce();
        if (announced != Announced::ok)
            return false;
        if (binary) {
            debug("FTP: Retrieving a binary file");
            typed = command("TYPE I", '2');
            if (!typed) {
                m_passive.reset();
                return false;
            }
            m_image = true;
        }
        if (offset > 0) {
            // Only "350" means the transfer starts at the offset; any other
            // reply leaves the server sending the file whole.
            command("REST " + String(std::to_string(offset)), '3');
            if (restarted)
                *restarted = replycode() == 350;
            if (replycode() != 350)
                debug("FTP: the server did not agree to restart: " + lastresponse().str());
        }
        if (command("RETR " + path, '1'))
            return true;
        m_passive.reset();
        return false;
    });
    if (asked)
        return true;
    if (announced != Announced::ok)
        debug("PORT command failed");
    failed(announced, typed ? "Cannot retrieve the item" : "Could not set type to binary");
    return false;
}

void FTPCxn::failed(Announced announced, const char* refused)
{
    // A data connection that could not be made has said so, unless the
    // connection had dropped, which is told here as the lack of one.
    if (announced != Announced::failed)
        reporterror(refused);
    else if (!errorpending())
        reporterror("Cannot create data connection");
}

long long FTPCxn::size(const String& path)
{
    if (!m_features.size || !command("SIZE " + path, '2'))
        return -1;
    return sizereply(lastresponse());
}

String FTPCxn::modified(const String& path)
{
    if (!m_features.mdtm || !command("MDTM " + path, '2'))
        return String();
    std::string_view reply = lastresponse();
    if (reply.size() < 18 || reply.substr(0, 4) != "213 ")
        return String();
    std::string_view stamp = reply.substr(4, 14);
    if (!std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return String();
    return String(stamp);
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
    // The old connection is given back before a new one is taken, as m_cxn holds only one. If
    // connect fails, m_cxn stays null and the next call tries again.
    if (m_cxn && !m_cxn->usable())
        drop();
    if (!m_cxn)
        m_cxn = FTPCxn::connect(host);
    return m_cxn;
}
