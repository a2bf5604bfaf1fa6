#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

// One running program per user and working directory: a second start asks
// the first to raise its window, or to open the address it was given, and ends.
class MDIApp final : public QObject {
    Q_OBJECT
public:
    // name: the instance's rendezvous; by default derived from the user and
    // the working directory.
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
    // One request line from a later start.
    void answer(const QByteArray& line);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QWidget* m_window = nullptr;
};
