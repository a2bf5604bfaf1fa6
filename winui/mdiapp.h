#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;

// One running program per user and working directory: a second start asks
// the first to raise its window, or to open the address it was given, and ends.
// The rendezvous is a local socket of the system's own, so the window needs
// no network library of Qt's to start.
class MDIApp final : public QObject {
    Q_OBJECT
public:
    // name: the instance's rendezvous, a socket path (relative to the
    // temporary folder); by default derived from the user and the working directory.
    explicit MDIApp(QString name = QString());
    ~MDIApp() override;

    // Asks a running instance to come to the front, and to open the address
    // when one is given; true when one answered.
    bool raiserunning(const QByteArray& address = QByteArray());
    // Becomes the running instance: later starts raise window.
    bool listen(QWidget* window);

    const QString& name() const { return m_name; }

signals:
    void raiserequested();
    // A later start handed over an address, as the bytes it was given.
    void openrequested(const QByteArray& address);

private:
    struct Peer;

    void takepeers();
    void readpeer(Peer& peer);
    void droppeer(Peer& peer);
    // One request line from a later start.
    void answer(const QByteArray& line);

    QString m_name;
    QByteArray m_path;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_accepting;
    std::vector<std::unique_ptr<Peer>> m_peers;
    QWidget* m_window = nullptr;
};
