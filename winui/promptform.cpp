#include "winui/promptform.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

#include "winui/dialogframe.h"
#include "winui/qtstring.h"

namespace {

// The fixed layout leaves 15 to 20 pixels per text row.
constexpr int textpixels = 12;
// Past this a label column would push the edits off a small screen; longer
// labels wrap instead.
constexpr int widestlabel = 300;
constexpr int editwidth = 370;
constexpr int textheight = 100;

QFont formfont(QFont font)
{
    // Pixels, not points: a point size grows with the screen's resolution setting and would
    // outgrow the fixed rows.
    font.setPixelSize(textpixels);
    return font;
}

QLabel* formlabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Otherwise QLabel guesses the format, and a text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The height a label needs at width, never less than its row's own.
int labelheight(const QLabel* label, int width, int least)
{
    return std::max(least, label->heightForWidth(width));
}

}

int PromptForm::formheight(const Form& form)
{
    int fields = static_cast<int>(form.fields.size());
    int lines = static_cast<int>(form.lines.size());
    return 30 * fields + 20 * lines + (form.hastextfield() ? 100 : 0) + (form.chosen ? 30 : 0) + 60;
}

PromptForm::PromptForm(const String& title, Form& form, QWidget* parent)
    : QDialog(parent), m_form(form)
{
    setObjectName(QStringLiteral("promptform"));
    setWindowTitle(toqt(title));
    setFont(formfont(font()));
    setModal(true);
    setSizeGripEnabled(true);

    for (const String& line : form.lines)
        m_lines.push_back(formlabel(toqt(line), this));

    const bool hastext = form.hastextfield();
    const std::size_t edits = form.fields.size() - (hastext ? 1 : 0);
    QFontMetrics metrics(font());
    for (std::size_t i = 0; i < edits; ++i) {
        const FormField& field = form.fields[i];
        // Blanks that lined labels up in a fixed-width font only push them
        // out of line in this one: the labels start together.
        QLabel* label = formlabel(toqt(form.visiblelabel(i)).trimmed(), this);
        // A label whose text fits the widest column is never wrapped.
        m_labelcolumn = std::max(m_labelcolumn, std::min(widestlabel, metrics.horizontalAdvance(label->text()) + 2));
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(fieldlimit);
        edit->setText(toqt(*field.value));
        if (field.hidden)
            edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        m_labels.push_back(label);
        m_edits.push_back(edit);
    }

    if (hastext) {
        std::size_t last = form.fields.size() - 1;
        m_textlabel = formlabel(toqt(form.visiblelabel(last)), this);
        m_text = new QPlainTextEdit(this);
        m_text->setTabChangesFocus(true);
        std::string text;
        if (FrontEnd::loadformtext(*form.fields[last].value, text)) {
            String bytes(text);
            QString shown = toqt(bytes);
            m_latin1 = fromqt(shown) != bytes;
            shown.remove(QLatin1Char('\r'));
            m_text->setPlainText(shown);
        }
    }

    if (form.chosen) {
        m_choice = new QCheckBox(toqt(form.choice), this);
        m_choice->setChecked(*form.chosen);
    }

    m_ok = new QPushButton(form.action.empty() ? tr("Ok") : toqt(form.action), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel = new QPushButton(tr("Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The Part's 500 pixels hold a 100-pixel label column.
    const int width = m_labelcolumn + 400;
    const int height = relayout(width, 0);
    setMinimumSize(width, height);
    resize(width, height);
    dialogframe(*this, Sizing::resizable);
    if (!m_edits.empty())
        m_edits.front()->setFocus();
    else if (m_text)
        m_text->setFocus();
}

int PromptForm::relayout(int width, int height)
{
    const int wider = width - (m_labelcolumn + 400);
    int y = 5;
    for (QLabel* line : m_lines) {
        int h = labelheight(line, width - 20, 15);
        line->setGeometry(10, y, width - 20, h);
        y += h + 5;
    }
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        int h = labelheight(m_labels[i], m_labelcolumn, 20);
        m_labels[i]->setGeometry(10, y + 5, m_labelcolumn, h);
        m_edits[i]->setGeometry(10 + m_labelcolumn, y, editwidth + wider, 25);
        y += std::max(30, h + 10);
    }
    if (m_text) {
        // Its label stands on a row of its own, as wide as the text when it must be.
        int room = m_textlabel->sizeHint().width() <= m_labelcolumn ? m_labelcolumn : width - 30;
        int h = labelheight(m_textlabel, room, 20);
        m_textlabel->setGeometry(10, y, room, h);
        // The text takes whatever height the form has beyond its minimum.
        int extra = std::max(0, height - minimumHeight());
        m_text->setGeometry(10, y + h + 5, width - 30, textheight + extra);
        y += h + 5 + textheight + extra + 5;
    }
    if (m_choice) {
        m_choice->setGeometry(10 + m_labelcolumn, y, editwidth + wider, 20);
        y += 30;
    }
    const int centre = wider / 2;
    m_ok->setGeometry(110 + centre, y, 70, 20);
    m_cancel->setGeometry(290 + centre, y, 70, 20);
    return y + 55;
}

void PromptForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    relayout(width(), height());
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
    if (m_choice)
        *m_form.chosen = m_choice->isChecked();
    QDialog::accept();
}
