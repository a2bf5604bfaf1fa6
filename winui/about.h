#pragma once

#include <QDialog>
#include <QIcon>

// The program's icon, drawn from our own resource.
QIcon programicon();

// The About box: the program icon, the program's name and Ok.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};
