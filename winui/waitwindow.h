#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The modeless window shown while the engine works: the status text and a
// Cancel button that interrupts.
class WaitWindow final : public QDialog {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* parent);

    void settext(const QString& text);
    QString text() const;
    QPushButton* cancelbutton() const { return m_cancel; }

    // Escape and the window's close box interrupt like the Cancel button.
    void reject() override;

signals:
    void cancelled();

private:
    QLabel* m_text;
    QPushButton* m_cancel;
};
