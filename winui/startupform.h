#pragma once

#include <QDialog>

#include "engine/frontend.h"

// The form the program opens with: log in, go on in public, configure, or quit.
class StartupForm final : public QDialog {
    Q_OBJECT
public:
    explicit StartupForm(QWidget* parent);

    StartupChoice choice() const { return m_choice; }
    // Closing the form without a choice ends the program, as Quit does.
    void reject() override;

private:
    void choose(StartupChoice choice);

    StartupChoice m_choice = StartupChoice::quit;
};
