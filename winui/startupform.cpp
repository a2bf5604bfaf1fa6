/*
 * Offers the opening choices as a row of buttons and keeps the one picked. Every way out passes
 * through choose, which stores the choice and closes the dialog, so the caller reads choice() once
 * exec returns.
 */
#include "winui/startupform.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "winui/about.h"
#include "winui/dialogframe.h"

StartupForm::StartupForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("startup"));
    setWindowTitle(QStringLiteral("Startup"));
    setWindowIcon(programicon());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(programheading(this, QStringLiteral("Welcome to Morlo!"), 1.3));

    struct Choice {
        const char* text;
        StartupChoice choice;
    };
    const Choice choices[] = {
        {"&Login", StartupChoice::login},
        {"&Public", StartupChoice::publicuse},
        {"&Config", StartupChoice::config},
        {"&Quit", StartupChoice::quit},
    };
    auto* row = new QHBoxLayout;
    for (const Choice& c : choices) {
        auto* b = new QPushButton(tr(c.text), this);
        // The handler needs its own copy: the choices array is gone by the time a button is
        // clicked.
        StartupChoice picked = c.choice;
        connect(b, &QPushButton::clicked, this, [this, picked] { choose(picked); });
        if (picked == StartupChoice::login) {
            b->setDefault(true);
            b->setFocus();
        }
        row->addWidget(b);
    }
    layout->addLayout(row);
    dialogframe(*this, Sizing::fixed);
}

void StartupForm::choose(StartupChoice choice)
{
    m_choice = choice;
    // Even quit ends in accept, so the result of exec does not tell the choices apart.
    QDialog::accept();
}

void StartupForm::reject()
{
    choose(StartupChoice::quit);
}
