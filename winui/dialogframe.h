#pragma once

class QDialog;

enum class Sizing { fixed, resizable };

// Dialogs carry a title and a close button only, never the maximise and
// minimise buttons a window manager gives a plain window; a fixed one keeps
// the size of its contents. Called once a dialog's layout is in place.
void dialogframe(QDialog& box, Sizing sizing);
