#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless window shown while the engine works: the status text (a
// transfer's figures among them), a bar when a transfer's size is known, and
// a Cancel button that interrupts.
class WaitWindow final : public QDialog {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* parent);

    void settext(const QString& text);
    QString text() const;
    // A total below 0 is unknown: no bar.
    void setprogress(long long sofar, long long total);
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelbutton() const { return m_cancel; }

    // Escape and the window's close box interrupt like the Cancel button.
    void reject() override;

signals:
    void cancelled();

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};
