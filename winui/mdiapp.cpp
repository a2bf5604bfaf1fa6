#include "winui/mdiapp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int answertime_ms = 1000;
const QByteArray raiserequest = "raise";
const QByteArray openrequest = "open ";
// Longer than any address the program reads, so one cut here is still refused as too long.
constexpr qsizetype longestrequest = 65536;

QString defaultname()
{
    QByteArray where = QDir::currentPath().toUtf8();
    QByteArray hash = QCryptographicHash::hash(where, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("winmorlo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QByteArray socketpath(const QString& name)
{
    return QFile::encodeName(QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name);
}

bool socketaddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

int connectto(const QByteArray& path)
{
    sockaddr_un address;
    if (!socketaddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A running instance too busy to take the call lets this start give up
    // rather than hang; the same limit holds for sending the request.
    timeval limit{answertime_ms / 1000, (answertime_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The socket is made in a folder only its owner can enter and then moved to
// its name, so nobody else can reach it at any moment.
int listenat(const QByteArray& path)
{
    sockaddr_un address;
    QByteArray folder = path + ".XXXXXX";
    if (!socketaddress(folder + "/s", address) || !::mkdtemp(folder.data()))
        return -1;
    QByteArray inside = folder + "/s";
    socketaddress(inside, address);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::chmod(inside.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 16) == 0 &&
              ::rename(inside.constData(), path.constData()) == 0;
    ::unlink(inside.constData());
    ::rmdir(folder.constData());
    if (!ok && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

}

struct MDIApp::Peer {
    int fd = -1;
    QByteArray pending;
    std::unique_ptr<QSocketNotifier> reading;
};

MDIApp::MDIApp(QString name)
    : m_name(name.isEmpty() ? defaultname() : std::move(name)),
      m_path(socketpath(m_name))
{
}

MDIApp::~MDIApp()
{
    while (!m_peers.empty())
        droppeer(*m_peers.back());
    if (m_listener >= 0) {
        m_accepting.reset();
        ::close(m_listener);
        ::unlink(m_path.constData());
    }
}

bool MDIApp::raiserunning(const QByteArray& address)
{
    int fd = connectto(m_path);
    if (fd < 0)
        return false;
    // The address is one line: a line feed in it cannot start a request of
    // its own, and as a carriage return the address is still refused there.
    QByteArray line = address.isEmpty() ? raiserequest : openrequest + address;
    line.replace('\n', '\r').append('\n');
    for (qsizetype sent = 0; sent < line.size();) {
        ssize_t n = ::send(fd, line.constData() + sent, static_cast<std::size_t>(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(fd);
    return true;
}

bool MDIApp::listen(QWidget* window)
{
    m_window = window;
    // Renaming over a socket that answers nobody replaces one left behind by
    // a program that ended without cleaning up.
    m_listener = listenat(m_path);
    if (m_listener < 0)
        return false;
    m_accepting = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_accepting.get(), &QSocketNotifier::activated, this, &MDIApp::takepeers);
    return true;
}

void MDIApp::takepeers()
{
    for (;;) {
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->reading = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Peer* p = peer.get();
        connect(peer->reading.get(), &QSocketNotifier::activated, this, [this, p] { readpeer(*p); });
        m_peers.push_back(std::move(peer));
    }
}

void MDIApp::readpeer(Peer& peer)
{
    char block[16384];
    bool ended = false;
    for (;;) {
        ssize_t n = ::recv(peer.fd, block, sizeof block, 0);
        if (n > 0) {
            peer.pending.append(block, n);
            if (peer.pending.size() > longestrequest)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    for (;;) {
        qsizetype end = peer.pending.indexOf('\n');
        if (end < 0 || end > longestrequest)
            break;
        QByteArray line = peer.pending.left(end);
        peer.pending.remove(0, end + 1);
        answer(line);
    }
    if (peer.pending.size() > longestrequest) {
        answer(peer.pending.left(longestrequest));
        ended = true;
    }
    if (ended)
        droppeer(peer);
}

void MDIApp::droppeer(Peer& peer)
{
    auto at = std::find_if(m_peers.begin(), m_peers.end(), [&peer](const auto& p) { return p.get() == &peer; });
    if (at == m_peers.end())
        return;
    std::unique_ptr<Peer> gone = std::move(*at);
    m_peers.erase(at);
    gone->reading->setEnabled(false);
    // The notifier may be the one whose signal is being handled.
    gone->reading.release()->deleteLater();
    ::close(gone->fd);
}

void MDIApp::answer(const QByteArray& line)
{
    if (line.startsWith(openrequest))
        emit openrequested(line.mid(openrequest.size()));
    else if (line != raiserequest)
        return;
    if (m_window) {
        if (m_window->isMinimized())
            m_window->showMaximized();
        m_window->raise();
        m_window->activateWindow();
    }
    emit raiserequested();
}
