/*
 * Turns the window's arguments into a WindowCommandLine and explains in words why no window can
 * open. It uses a bare QCommandLineParser with no application object, so nothing here touches the
 * display. main.cpp calls ReadCommandLine first, asks MissingDisplay only when a window is wanted,
 * and then gives the same argv to QApplication. Neither function prints or exits: texts and errors
 * go back to the caller, which picks the stream and the exit status.
 */
#include "app/commandline.h"

#include "engine/common/about.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <cstring>

namespace divevavavozo::app {

namespace {

constexpr const char* Program = "divevavavozo";

// Qt's own options, which QApplication takes from the command line later;
// they are let through here.
void AcceptQtOptions(QCommandLineParser& parser)
{
    // These take a value, and the parser has to know it: in "-platform xcb a.elf" the word xcb
    // would otherwise count as a FILE, making two.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "session", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                             "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Plain flags: declared with a value, "-sync a.elf" would swallow the FILE.
    for (const char* name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

WindowCommandLine UsageError(const QString& message)
{
    // The text ends in a newline because main prints it with fputs, which adds none.
    return {WindowCommandLine::Request::UsageError,
            std::string(Program) + ": error: " + message.toStdString() + "\nTry '" + Program +
                " --help' for more information.\n",
            {}};
}

} // namespace

WindowCommandLine ReadCommandLine(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions); // as Qt's "-platform NAME"
    parser.setApplicationDescription(
        QStringLiteral("Turns a linked MIPS32 ELF object into BASIC CFunction blocks, in a window.\n"
                       "With FILE, that object is the source: the window asks only for the .BAS file."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the linked ELF object to convert"),
                                 QStringLiteral("[FILE]"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("print this help and exit"));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("print the version and licence and exit"));
    parser.addOption(help);
    parser.addOption(version);
    AcceptQtOptions(parser);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only returns false on a bad option, while process() would print the message and end
    // the program itself.
    if (!parser.parse(arguments)) {
        // Qt's "Unknown option 'x'." in the form of the other messages.
        QString message = parser.errorText();
        // "Unknown option 'x'." becomes "unknown option 'x'", to follow "error: ".
        if (message.endsWith(u'.'))
            message.chop(1);
        return UsageError(message.left(1).toLower() + message.mid(1));
    }
    // Help comes before the version and before the count of files, so "--help a b" still prints
    // the help; an unknown option has already won over both.
    if (parser.isSet(help)) {
        // Without an application object Qt cannot know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QString::fromLatin1(Program));
        return {WindowCommandLine::Request::Help, text.toStdString(), {}};
    }
    if (parser.isSet(version))
        return {WindowCommandLine::Request::Version,
                std::string(Program) + " " + DIVEVAVAVOZO_VERSION + "\n" + LicenceNotice + "\n", {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return UsageError(QStringLiteral("one FILE only: '%1' is one too many").arg(files[1]));
    WindowCommandLine line;
    // The path is made absolute against the current directory of this moment; whether the file
    // exists is not checked here.
    if (!files.isEmpty())
        line.Source = QFileInfo(files[0]).absoluteFilePath().toStdString();
    return line;
}

std::string MissingDisplay(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A variable that is set but empty counts as not set.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    std::string platform = set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    // The option overrides the environment and the last one given wins; stopping at argc - 1 keeps
    // argv[i + 1] a real argument.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    }
    // Another platform (offscreen, vnc, eglfs) needs no display server.
    const bool x11 = platform.empty() || platform.starts_with("xcb");
    // With no platform named both are true and either display will do. With "-platform xcb" only
    // DISPLAY counts, even if WAYLAND_DISPLAY is set.
    const bool wayland = platform.empty() || platform.starts_with("wayland");
    if (!x11 && !wayland)
        return {};
    if ((x11 && set("DISPLAY")) || (wayland && set("WAYLAND_DISPLAY")))
        return {};
    // No program name and no newline here: main adds both.
    return std::string("cannot open the window: there is no display (") +
           (x11 && wayland ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : x11 ? "DISPLAY is not set"
                                                                                : "WAYLAND_DISPLAY is not set") +
           "); on a terminal, use divevavavozo-cli";
#else
    (void)argc;
    (void)argv;
    return {};
#endif
}

} // namespace divevavavozo::app
