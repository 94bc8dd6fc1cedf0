// The window program's own command line, run as a process without a display:
// what it prints, and that it ends with a status instead of aborting.

#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using divevavavozo::testing::Quoted;
using divevavavozo::testing::TempFolder;

// No display of any kind, as on a server or in a terminal over ssh.
const std::string NoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

struct WindowCase {
    const char* Name;
    std::string Environment;
    const char* Arguments;
    int Status;
    const char* Out; // what standard output starts with
    const char* Err; // what standard error ends with
};

class WindowCommandLine : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowCommandLine, AnswersWithoutAWindow)
{
    TempFolder folder;
    const auto result = divevavavozo::testing::RunCommand(
        GetParam().Environment + Quoted(DIVEVAVAVOZO_WINDOW) + " " + GetParam().Arguments, folder / "out",
        folder / "err");
    EXPECT_EQ(result.Status, GetParam().Status) << result.Err;
    EXPECT_TRUE(result.Out.starts_with(GetParam().Out)) << result.Out;
    EXPECT_TRUE(result.Err.ends_with(GetParam().Err)) << result.Err;
    std::istringstream lines(result.Out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCommandLine,
    ::testing::Values(
        WindowCase{"Version", NoDisplay, "--version", 0,
                   "divevavavozo 1.0.0\nCopyright (C) 2026 the DivevaVavozo developers\nLicense MIT: "
                   "<https://opensource.org/licenses/MIT>\n",
                   ""},
        WindowCase{"Help", NoDisplay, "--help", 0, "Usage: divevavavozo [options] [FILE]\n", ""},
        WindowCase{"NoDisplay", NoDisplay, "", 1, "",
                   "divevavavozo: error: cannot open the window: there is no display (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set); on a terminal, use divevavavozo-cli\n"},
        WindowCase{"NoX11Display", NoDisplay + "QT_QPA_PLATFORM=xcb ", "", 1, "",
                   "divevavavozo: error: cannot open the window: there is no display (DISPLAY is not set); on a "
                   "terminal, use divevavavozo-cli\n"},
        // Nothing listens there, so Qt cannot connect.
        WindowCase{"UnreachableDisplay", NoDisplay + "DISPLAY=:4242 ", "", 1, "",
                   "divevavavozo: error: cannot open the window: the display (DISPLAY=:4242) cannot be reached\n"},
        WindowCase{"UnknownOption", NoDisplay, "--frobnicate", 2, "",
                   "divevavavozo: error: unknown option 'frobnicate'\nTry 'divevavavozo --help' for more "
                   "information.\n"},
        WindowCase{"TwoFiles", NoDisplay, "a.elf b.elf", 2, "",
                   "divevavavozo: error: one FILE only: 'b.elf' is one too many\nTry 'divevavavozo --help' for more "
                   "information.\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
