#include "engine/delivery/interruptcleanup.h"
#include "ui/qt/mainwindow.h"
#include "app/windowicon.h"

#include <QApplication>
#include <QMetaObject>

// The program takes no arguments of its own; Qt's are left to Qt.
int main(int argc, char** argv)
{
    divevavavozo::InstallInterruptCleanup();
    QApplication app(argc, argv);
    app.setWindowIcon(divevavavozo::app::WindowIcon());
    app.setDesktopFileName(QStringLiteral("divevavavozo")); // Wayland finds the icon through the entry
    divevavavozo::ui::MainWindow window;
    window.show();
    // Queued, so the open dialog comes up over the window already shown.
    QMetaObject::invokeMethod(&window, [&window] { window.ChooseFiles(); }, Qt::QueuedConnection);
    return app.exec();
}
