#pragma once

#include <QDialog>
#include <QIcon>

class QHBoxLayout;

// The program's icon, drawn from our own resource.
QIcon programicon();
// The heading of the small program boxes: the icon and a bold line of text,
// scaled by scale.
QHBoxLayout* programheading(QWidget* box, const QString& text, qreal scale);

// The About box: the program icon, the program's name and Ok.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};
