#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

// One running program per user and working directory: a second start asks
// the first to raise its window and ends.
class MDIApp final : public QObject {
    Q_OBJECT
public:
    // name: the instance's rendezvous; by default derived from the user and
    // the working directory.
    explicit MDIApp(QString name = QString());
    ~MDIApp() override;

    // Asks a running instance to come to the front; true when one answered.
    bool raiserunning();
    // Becomes the running instance: later starts raise window.
    bool listen(QWidget* window);

    const QString& name() const { return m_name; }

signals:
    void raiserequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
    QWidget* m_window = nullptr;
};
