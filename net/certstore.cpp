#include "net/certstore.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/messages.h"

namespace {

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::uint16_t> portnumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}

void CertStore::read(std::string_view text)
{
    m_entries.clear();
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string_view> w = words(line);
        if (w.empty() || w[0].front() == '#')
            continue;
        std::optional<std::uint16_t> port = w.size() >= 3 ? portnumber(w[2]) : std::nullopt;
        bool cert = w[0] == "cert" && w.size() == 4;
        bool starttls = w[0] == "starttls" && w.size() == 3;
        if (!port || (!cert && !starttls)) {
            debug("certs.CNF: skipped a line that is not an entry");
            continue;
        }
        Entry e;
        e.kind = String(std::string(w[0]));
        e.host = String(std::string(w[1]));
        e.port = *port;
        if (cert)
            e.fingerprint = String(std::string(w[3]));
        m_entries.push_back(std::move(e));
    }
}

std::string CertStore::text() const
{
    std::string out = "# Certificates accepted for good and servers that spoke STARTTLS.\n"
                      "# Delete a line to forget it.\n";
    for (const Entry& e : m_entries) {
        out += e.kind.str() + " " + e.host.str() + " " + std::to_string(e.port);
        if (!e.fingerprint.empty())
            out += " " + e.fingerprint.str();
        out += "\n";
    }
    return out;
}

void CertStore::load()
{
    std::ifstream in(filename, std::ios::binary);
    if (!in) {
        m_entries.clear();
        return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    read(all.str());
}

bool CertStore::save() const
{
    std::string temp = std::string(filename) + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        debug("Could not write certs.CNF");
        return false;
    }
    std::string all = text();
    bool ok = ::write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), filename) != 0) {
        ::unlink(temp.c_str());
        debug("Could not write certs.CNF");
        return false;
    }
    return true;
}

const CertStore::Entry* CertStore::find(std::string_view kind, const String& host, std::uint16_t port) const
{
    for (const Entry& e : m_entries)
        if (e.kind.str() == kind && e.host == host && e.port == port)
            return &e;
    return nullptr;
}

std::optional<String> CertStore::fingerprint(const String& host, std::uint16_t port) const
{
    const Entry* e = find("cert", host, port);
    if (!e)
        return std::nullopt;
    return e->fingerprint;
}

void CertStore::remember(const String& host, std::uint16_t port, const String& fingerprint)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.kind == "cert" && e.host == host && e.port == port; });
    m_entries.push_back(Entry{"cert", host, port, fingerprint});
}

bool CertStore::spokestarttls(const String& host, std::uint16_t port) const
{
    return find("starttls", host, port) != nullptr;
}

void CertStore::rememberstarttls(const String& host, std::uint16_t port)
{
    if (!spokestarttls(host, port))
        m_entries.push_back(Entry{"starttls", host, port, String()});
}

bool downgraded(const String& host, std::uint16_t port)
{
    CertStore store;
    store.load();
    if (!store.spokestarttls(host, port))
        return false;
    reportnow("The server " + host + ":" + std::to_string(port) +
              " offered STARTTLS before and does not now: the connection was refused, as someone may be "
              "removing the offer to read it. Delete its line in " + CertStore::filename +
              " if the server really stopped offering TLS.");
    return true;
}

void notestarttls(const String& host, std::uint16_t port)
{
    CertStore store;
    store.load();
    if (store.spokestarttls(host, port))
        return;
    store.rememberstarttls(host, port);
    store.save();
}
