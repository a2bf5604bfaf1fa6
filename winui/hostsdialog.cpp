/*
 * Builds the configuration dialog and the dialog that edits the host fields. The first knows
 * nothing of the second: its Hosts button calls the function it was given. HostsDialog copies the
 * fields into line edits when it is built, and fields() reads them back into a new set, so the
 * caller's own values don't change. fields() doesn't look at how the dialog ended; the caller has
 * to.
 */
#include "winui/hostsdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "winui/dialogframe.h"
#include "winui/qtstring.h"

ConfigDialog::ConfigDialog(std::function<void()> hosts, QWidget* parent)
    : QDialog(parent), m_hosts(std::move(hosts))
{
    setObjectName(QStringLiteral("configuration"));
    setWindowTitle(QStringLiteral("Configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Morlo Configuration Options"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);

    struct Def {
        const char* text;
        bool enabled;
    };
    const Def options[] = {
        {"&Hosts ...", true}, {"&Modem ...", false}, {"&Viewers ..", false}, {"&Preferences ...", false}};
    auto* grid = new QGridLayout;
    int i = 0;
    for (const Def& d : options) {
        auto* b = new QPushButton(tr(d.text), this);
        b->setEnabled(d.enabled);
        // Fills two columns row by row: the fourth button, i = 3, lands in row 1, column 1.
        grid->addWidget(b, i / 2, i % 2);
        // Goes by position, so the Hosts entry must stay first in options. The call is made
        // without a test, so m_hosts must hold a function.
        if (i == 0)
            connect(b, &QPushButton::clicked, this, [this] { m_hosts(); });
        ++i;
    }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(tr("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    layout->addLayout(row);
    dialogframe(*this, Sizing::fixed);
}

// Compares the whole text, ampersand and dots included: "&Hosts ..." finds the button, "Hosts"
// gives null.
QPushButton* ConfigDialog::button(const QString& text) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

HostsDialog::HostsDialog(const HostFields& fields, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("hosts"));
    setWindowTitle(QStringLiteral("Morlo Hosts"));

    // Each row: a label and a field, and for a server with a port the port
    // field on the same row.
    struct Row {
        const char* label;
        bool port;
    };
    // Ten rows, six of them with a port, fill the sixteen entries of m_edits. Their order is the
    // index order of HostFields: Initial Host is 0, its port 1, Initial Path 2, NNTP Host 3.
    // Moving a row or changing its port flag shifts the fields after it.
    const Row rows[] = {
        {"Initial Host:", true}, {"Initial Path:", false}, {"NNTP Host:", false},
        {"Alias Host:", true},   {"Help Host:", true},     {"Help Path:", false},
        {"Account Host:", true}, {"Mail Host:", true},     {"Mail Path:", false},
        {"Firewall Host:", true},
    };
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    std::size_t field = 0;
    int r = 0;
    // Puts a label and its edit side by side in row r and takes the next field index. The index
    // runs on across rows, so the host must be added before its port.
    auto addfield = [&](const char* label, int column, int width) {
        auto* text = new QLabel(tr(label), this);
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(fieldlimit);
        edit->setText(toqt(fields[field]));
        edit->setMinimumWidth(width);
        text->setBuddy(edit);
        grid->addWidget(text, r, column);
        grid->addWidget(edit, r, column + 1);
        m_edits[field++] = edit;
    };
    for (const Row& row : rows) {
        addfield(row.label, 0, 220);
        if (row.port)
            addfield("Port:", 2, 60);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* save = new QPushButton(tr("&Save"), this);
    save->setEnabled(false);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    dialogframe(*this, Sizing::resizable);
}

HostFields HostsDialog::fields() const
{
    HostFields out;
    // Uses the same index as the constructor, so each text returns to the field it came from.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = fromqt(m_edits[i]->text().left(fieldlimit));
    return out;
}
