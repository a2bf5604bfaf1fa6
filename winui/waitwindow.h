#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
struct Progress;

// The modeless window shown while the engine works: the status text, how
// far a transfer has come (with a bar when its size is known) and a Cancel
// button that interrupts.
class WaitWindow final : public QDialog {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* parent);

    void settext(const QString& text);
    QString text() const;
    void setprogress(const Progress& progress);
    QString amount() const;
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelbutton() const { return m_cancel; }

    // Escape and the window's close box interrupt like the Cancel button.
    void reject() override;

signals:
    void cancelled();

private:
    QLabel* m_text;
    QLabel* m_amount;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};
