// The smallest Qt widget program there is: one empty window, shown. The
// window benchmark times its start as the floor for the program's own.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt smallest"));
    window.show();
    return QApplication::exec();
}
