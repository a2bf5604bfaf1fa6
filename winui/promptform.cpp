#include "winui/promptform.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

#include "winui/fonts.h"
#include "winui/qtstring.h"

namespace {

// The fixed layout leaves 15 to 20 pixels per text row.
constexpr int textpixels = 12;
constexpr int smallestpixels = 10;

QFont formfont(QFont font)
{
    font.setPixelSize(textpixels);
    return font;
}

// A label that does not fit its fixed room is set smaller before it is cut short.
QLabel* fixedlabel(const QString& text, QRect where, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setGeometry(where);
    if (label->fontMetrics().horizontalAdvance(text) > where.width())
        label->setFont(fittingfont(label->font(), text, where.width(), textpixels, smallestpixels));
    QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, where.width());
    label->setText(shown);
    if (shown != text)
        label->setToolTip(text);
    return label;
}

}

int PromptForm::formheight(const Form& form)
{
    int fields = static_cast<int>(form.fields.size());
    int lines = static_cast<int>(form.lines.size());
    return 30 * fields + 20 * lines + (form.hastextfield() ? 100 : 0) + 60;
}

PromptForm::PromptForm(const String& title, Form& form, QWidget* parent)
    : QDialog(parent), m_form(form)
{
    setObjectName(QStringLiteral("promptform"));
    setWindowTitle(toqt(title));
    setFont(formfont(font()));
    setModal(true);

    int y = 5;
    for (std::size_t i = 0; i < form.lines.size(); ++i) {
        fixedlabel(toqt(form.lines[i]), QRect(10, 5 + 20 * static_cast<int>(i), 480, 15), this);
        y = 5 + 20 * static_cast<int>(i + 1);
    }

    const bool hastext = form.hastextfield();
    const std::size_t edits = form.fields.size() - (hastext ? 1 : 0);
    for (std::size_t i = 0; i < edits; ++i) {
        const FormField& field = form.fields[i];
        QLabel* label = fixedlabel(toqt(form.visiblelabel(i)), QRect(10, y + 5, 100, 20), this);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(110, y, 370, 25);
        edit->setMaxLength(fieldlimit);
        edit->setText(toqt(*field.value));
        if (field.hidden)
            edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        m_edits.push_back(edit);
        y += 30;
    }

    if (hastext) {
        std::size_t last = form.fields.size() - 1;
        fixedlabel(toqt(form.visiblelabel(last)), QRect(10, y, 100, 20), this);
        m_text = new QPlainTextEdit(this);
        m_text->setGeometry(10, y + 25, 470, 100);
        m_text->setTabChangesFocus(true);
        std::string text;
        if (FrontEnd::loadformtext(*form.fields[last].value, text)) {
            String bytes(text);
            QString shown = toqt(bytes);
            m_latin1 = fromqt(shown) != bytes;
            shown.remove(QLatin1Char('\r'));
            m_text->setPlainText(shown);
        }
        y += 130;
    }

    auto* ok = new QPushButton(tr("Ok"), this);
    ok->setGeometry(110, y, 70, 20);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setGeometry(290, y, 70, 20);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(500, formheight(form));
    if (parent)
        move(parent->mapToGlobal(QPoint(100, 0)));
    if (!m_edits.empty())
        m_edits.front()->setFocus();
    else if (m_text)
        m_text->setFocus();
}

void PromptForm::accept()
{
    // What the user left alone keeps its bytes, whatever their encoding.
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        String& value = *m_form.fields[i].value;
        QString text = m_edits[i]->text().left(fieldlimit);
        if (text != toqt(value))
            value = fromqt(text);
    }
    if (m_text) {
        QString text = m_text->toPlainText();
        bool latin1 = m_latin1;
        for (QChar c : text)
            latin1 = latin1 && c.unicode() < 0x100;
        QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
        FrontEnd::storeformtext(*m_form.fields.back().value,
                                std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    QDialog::accept();
}
