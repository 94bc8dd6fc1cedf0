#include "mainwindow.h"

#include <QApplication>
#include <QMetaObject>

// The program takes no arguments of its own; Qt's are left to Qt.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    divevavavozo::ui::MainWindow window;
    window.show();
    // Queued, so the open dialog comes up over the window already shown.
    QMetaObject::invokeMethod(&window, [&window] { window.ChooseFiles(); }, Qt::QueuedConnection);
    return app.exec();
}
