#pragma once

#include <QDialog>

#include <vector>

#include "engine/frontend.h"

class QLineEdit;
class QPlainTextEdit;

// The form the engine asks structured input with, built at run time at fixed
// pixel positions: explanatory lines, one edit line per field, and a
// multi-line text bound to a file when the last field asks for one.
class PromptForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int fieldlimit = 98;

    PromptForm(const String& title, Form& form, QWidget* parent);

    // The height the form is given: 30 per field, 20 per line, 100 more with a text, plus 60.
    static int formheight(const Form& form);

    QLineEdit* edit(std::size_t field) const { return m_edits[field]; }
    QPlainTextEdit* textedit() const { return m_text; }

    void accept() override;

private:
    Form& m_form;
    std::vector<QLineEdit*> m_edits;
    QPlainTextEdit* m_text = nullptr;
    // The text file was not UTF-8: it is written back in the single-byte
    // encoding it was read in, as long as what was typed fits it.
    bool m_latin1 = false;
};
