#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The one-line input: a prompt above one edit line, OK and Cancel.
class LineInput final : public QDialog {
    Q_OBJECT
public:
    static constexpr int limit = 99;

    LineInput(const QString& prompt, const QString& value, QWidget* parent);

    QLineEdit* edit() const { return m_edit; }
    QString value() const;

private:
    QLineEdit* m_edit;
};
