#include "winui/mdiapp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {

constexpr int answertime_ms = 1000;
const QByteArray raiserequest = "raise";
const QByteArray openrequest = "open ";
// Longer than any address the program reads, so one cut here is still refused as too long.
constexpr qint64 longestrequest = 65536;

QString defaultname()
{
    QByteArray where = QDir::currentPath().toUtf8();
    QByteArray hash = QCryptographicHash::hash(where, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("winmorlo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

}

MDIApp::MDIApp(QString name)
    : m_name(name.isEmpty() ? defaultname() : std::move(name))
{
}

MDIApp::~MDIApp() = default;

bool MDIApp::raiserunning(const QByteArray& address)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(answertime_ms))
        return false;
    // The address is one line: a line feed in it cannot start a request of
    // its own, and as a carriage return the address is still refused there.
    QByteArray line = address.isEmpty() ? raiserequest : openrequest + address;
    socket.write(line.replace('\n', '\r') + '\n');
    socket.waitForBytesWritten(answertime_ms);
    socket.disconnectFromServer();
    return true;
}

bool MDIApp::listen(QWidget* window)
{
    m_window = window;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a program that ended without cleaning up.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                while (peer->canReadLine())
                    answer(peer->readLine().chopped(1));
                if (peer->bytesAvailable() > longestrequest) {
                    answer(peer->read(longestrequest));
                    peer->abort();
                }
            });
        }
    });
    return true;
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
