#pragma once

#include <string>

namespace divevavavozo::app {

// What the window's command line asks for, read before the window system is
// touched, so that --help and --version need no display.
struct WindowCommandLine {
    enum class Request { OpenWindow, Help, Version, UsageError };
    Request What = Request::OpenWindow;
    std::string Text;   // the help, the version or the usage error
    std::string Source; // the FILE given, as an absolute UTF-8 path; empty when none
};

WindowCommandLine ReadCommandLine(int argc, char** argv);

// Why no window can open here (no display to open it on), or empty when one
// can. Qt would abort instead of saying so.
std::string MissingDisplay(int argc, char** argv);

} // namespace divevavavozo::app
