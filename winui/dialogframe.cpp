/*
 * Replaces the dialog's window flags outright; a fixed size works through the layout, so without
 * one nothing is fixed.
 */
#include "winui/dialogframe.h"

#include <QDialog>
#include <QLayout>

void dialogframe(QDialog& box, Sizing sizing)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (sizing == Sizing::fixed && box.layout())
        box.layout()->setSizeConstraint(QLayout::SetFixedSize);
}
