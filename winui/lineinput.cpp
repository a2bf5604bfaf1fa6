/*
 * Builds a dialog around one edit line, cut to limit characters on the way in and out. value()
 * returns the current text however the dialog was closed, so the caller must check the result
 * first.
 */
#include "winui/lineinput.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "winui/dialogframe.h"

LineInput::LineInput(const QString& prompt, const QString& value, QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("lineinput"));
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setBuddy(m_edit);
    layout->addWidget(label);
    m_edit->setMaxLength(limit);
    m_edit->setText(value.left(limit));
    m_edit->setMinimumWidth(320);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Done after the text is set, so that typing at once replaces the old value.
    m_edit->selectAll();
    m_edit->setFocus();
    dialogframe(*this, Sizing::resizable);
}

QString LineInput::value() const
{
    return m_edit->text().left(limit);
}
