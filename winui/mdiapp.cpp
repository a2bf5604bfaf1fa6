#include "winui/mdiapp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {

constexpr int answertime_ms = 1000;
const QByteArray raiserequest = "raise\n";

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

bool MDIApp::raiserunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(answertime_ms))
        return false;
    socket.write(raiserequest);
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
                if (!peer->readAll().contains(raiserequest.trimmed()))
                    return;
                if (m_window) {
                    if (m_window->isMinimized())
                        m_window->showMaximized();
                    m_window->raise();
                    m_window->activateWindow();
                }
                emit raiserequested();
            });
        }
    });
    return true;
}
