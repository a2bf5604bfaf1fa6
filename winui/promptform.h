#pragma once

#include <QDialog>

#include <vector>

#include "engine/frontend.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The form the engine asks structured input with, built at run time:
// explanatory lines, one edit line per field, and a multi-line text bound to
// a file when the last field asks for one, and a check box when the form
// offers a choice. At its smallest, with labels that
// fit 100 pixels, everything sits at the fixed pixel positions of the
// original form; longer labels widen the label column, and past a limit wrap,
// so that no question is cut. The form can be made larger; the edits take
// the room.
class PromptForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int fieldlimit = 98;

    PromptForm(const String& title, Form& form, QWidget* parent);

    // The height the form is given with short labels: 30 per field, 20 per
    // line, 100 more with a text, 30 more with a choice, plus 60.
    static int formheight(const Form& form);

    QLineEdit* edit(std::size_t field) const { return m_edits[field]; }
    QPlainTextEdit* textedit() const { return m_text; }
    QCheckBox* choice() const { return m_choice; }
    int labelcolumn() const { return m_labelcolumn; }

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places everything for a form of width by height; answers the height
    // everything needs at that width.
    int relayout(int width, int height);

    Form& m_form;
    std::vector<QLabel*> m_lines;
    std::vector<QLabel*> m_labels;
    std::vector<QLineEdit*> m_edits;
    QLabel* m_textlabel = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_choice = nullptr;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    int m_labelcolumn = 100;
    // The text file was not UTF-8: it is written back in the single-byte
    // encoding it was read in, as long as what was typed fits it.
    bool m_latin1 = false;
};
