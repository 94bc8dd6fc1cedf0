#include "engine/delivery/interruptcleanup.h"
#include "ui/qt/mainwindow.h"
#include "app/commandline.h"
#include "app/windowicon.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

namespace {

QtMessageHandler qtHandler = nullptr;

// While the window system starts, Qt ends the program with abort() when it
// cannot reach the display it was given; this says so and gives status 1.
void StartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg)
        return qtHandler(type, context, message);
    std::fprintf(stderr, "divevavavozo: error: cannot open the window: the display (DISPLAY=%s) cannot be reached\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    std::_Exit(1);
}

int OpenWindow(int argc, char** argv)
{
    using divevavavozo::app::WindowCommandLine;
    divevavavozo::InstallInterruptCleanup();
    const WindowCommandLine line = divevavavozo::app::ReadCommandLine(argc, argv);
    switch (line.What) {
    case WindowCommandLine::Request::Help:
    case WindowCommandLine::Request::Version:
        std::fputs(line.Text.c_str(), stdout);
        return 0;
    case WindowCommandLine::Request::UsageError:
        std::fputs(line.Text.c_str(), stderr);
        return 2;
    case WindowCommandLine::Request::OpenWindow:
        break;
    }
    if (const auto missing = divevavavozo::app::MissingDisplay(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "divevavavozo: error: %s\n", missing.c_str());
        return 1;
    }

    qtHandler = qInstallMessageHandler(StartUpMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    app.setWindowIcon(divevavavozo::app::WindowIcon());
    app.setDesktopFileName(QStringLiteral("divevavavozo")); // Wayland finds the icon through the entry
    divevavavozo::ui::MainWindow window;
    window.show();
    // Queued, so the open dialog comes up over the window already shown.
    QMetaObject::invokeMethod(&window, [&window, &line] { window.Start(line.Source); }, Qt::QueuedConnection);
    return app.exec();
}

} // namespace

// What the system refuses the window, from its first thread on, ends it with
// the cause and status 1, never with an abort; a refused run is told in the
// listing instead (ui::Session).
int main(int argc, char** argv)
{
    try {
        return OpenWindow(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("divevavavozo: error: there is not enough memory for the window\n", stderr);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "divevavavozo: error: the system refused the window a thread (%s)\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "divevavavozo: error: the window failed (%s)\n", error.what());
    }
    return 1;
}
