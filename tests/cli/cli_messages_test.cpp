// The command line's messages: the listing, the warnings and their colours,
// and the runs that report without writing.

#include "tests/cli/clitest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace divevavavozo::testing::cli;

TEST_F(Cli, ListingGoesToStandardError)
{
    const auto result = Run("-l " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_TRUE(result.Err.starts_with("'  processing " + Fixtures + "/crossblock.elf\n'  saving to  \n \n'  Using join "
                                       "Mode\n \n'  Functions found:\n"))
        << result.Err;
    EXPECT_NE(result.Err.find("'  note: the 8 words of .text before lcd_pos"), std::string::npos);
    EXPECT_NE(result.Err.find("'  lcd_line grew by 44 words: carries lcd_put (12 words), lcd_pos (24 words), clamp "
                              "(8 words)\n"),
              std::string::npos);
    EXPECT_TRUE(result.Err.ends_with("'  all 4 functions can run where their blocks are loaded\n"))
        << result.Err;
}

TEST_F(Cli, WarningsGoToStandardErrorWithSuccess)
{
    const auto result = Run(Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, Warning);
}

// In a build of several objects, each message names its own.
TEST_F(Cli, MessagesNameTheObject)
{
    const auto object = folder / "lcd.elf";
    std::filesystem::copy_file(Fixtures + "/frames.elf", object);
    const auto result = Run(Quoted(object));
    EXPECT_EQ(result.Err, Warnings(object));
}

// The colours of GCC: the place bold, then the severity in its own colour.
TEST_F(Cli, ColoursWhenAsked)
{
    const auto always = Run("--color=always -n sample " + Fixture("crossblock.elf"));
    EXPECT_NE(always.Err.find("divevavavozo-cli: \33[01m\33[K" + Fixtures + "/crossblock.elf:\33[m\33[K "
                              "\33[01;36m\33[Knote:\33[m\33[K the 8 words"),
              std::string::npos)
        << always.Err;
    EXPECT_EQ(always.Out, ReadFileBytes(Fixtures + "/golden/crossblock-join.bas")) << "the text has no colours";
    EXPECT_NE(Run("--color=always " + Fixture("frames.elf")).Err.find("\33[01;35m\33[Kwarning:\33[m\33[K lcd_frames "
                                                                      "writes"),
              std::string::npos);
    // Standard error is a file here: no colour unless asked.
    EXPECT_EQ(Run(Fixture("frames.elf")).Err, Warning);
    EXPECT_EQ(Run("--color=never " + Fixture("frames.elf")).Err, Warning);
}

// On a terminal: colour, unless NO_COLOR says otherwise or the terminal is dumb.
TEST_F(Cli, ColoursOnATerminalUnlessNoColorIsSet)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) here to give the program a terminal";
    const auto run = [&](const std::string& environment, const std::string& options) {
        const std::string inner = environment + Quoted(DIVEVAVAVOZO_CLI) + " " + options + " -o " +
                                  Quoted(folder / "out.bas") + " " + Fixture("frames.elf");
        return divevavavozo::testing::RunCommand("TERM=xterm script -qec " + Quoted(inner) + " /dev/null",
                                                 folder / "terminal", folder / "stderr")
            .Out;
    };
    EXPECT_NE(run("", "").find("\33[01;35m\33[Kwarning:"), std::string::npos);
    EXPECT_EQ(run("NO_COLOR=1 ", "").find("\33["), std::string::npos);
    EXPECT_EQ(run("TERM=dumb ", "").find("\33["), std::string::npos);
    EXPECT_EQ(run("", "--color=never").find("\33["), std::string::npos);
    EXPECT_NE(run("NO_COLOR=1 ", "--color=always").find("\33[01;35m"), std::string::npos);
}

TEST_F(Cli, FatalWarningsWriteNothing)
{
    const std::string output = folder / "out.bas";
    for (const std::string& destination : {"-o " + Quoted(output) + " ", std::string()}) {
        const auto result = Run("--fatal-warnings " + destination + Fixture("frames.elf"));
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, Warning + "divevavavozo-cli: " + Fixtures + "/frames.elf: error: warnings are errors "
                                        "in this run, so nothing was written\n");
        EXPECT_EQ(result.Out, "");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(Cli, FatalWarningsLetARunWithoutWarningsThrough)
{
    const auto result = Run("--fatal-warnings -m merge -n sample " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/crossblock-merge.bas"));
}

// A name in the object holds what its maker put there: a line break, a
// terminal's escape. Messages, listing and verdicts show it escaped, one
// line each, and pass no escape on to a terminal.
TEST_F(Cli, ANameOfTheObjectBreaksNoLineAndCommandsNoTerminal)
{
    std::string bytes = ReadFileBytes(Fixtures + "/frames.elf");
    const auto at = bytes.find("frames_drawn");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, "fr\x1B\n");
    const std::string object = folder / "named.elf";
    WriteFileBytes(object, bytes);

    std::string expected = Warnings(object);
    expected.replace(expected.find("frames_drawn"), 12, "fr\\x1B\\nes_drawn");
    EXPECT_EQ(Run("-o " + Quoted(folder / "out.bas") + " " + Quoted(object)).Err, expected);
    const auto listed = Run("-l -o " + Quoted(folder / "out.bas") + " " + Quoted(object));
    EXPECT_NE(listed.Err.find("'  warning: lcd_frames writes fr\\x1B\\nes_drawn, a variable"), std::string::npos)
        << listed.Err;
    const auto verdicts = Run("--list-functions " + Quoted(object));
    for (const auto& output : {listed.Err, verdicts.Out, verdicts.Err})
        EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;

    // A function's name is refused as a block's, after the listing names it.
    bytes.replace(bytes.find("lcd_frames"), 4, "lc\x1B\n");
    WriteFileBytes(object, bytes);
    const auto refused = Run("-l -o " + Quoted(folder / "out.bas") + " " + Quoted(object));
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("\n'  9D000000  lc\\x1B\\nframes\n"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Err.find('\x1B'), std::string::npos) << refused.Err;
}

TEST_F(Cli, QuietShowsNoWarnings)
{
    const auto result = Run("-q -n sample " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, Run("-n sample " + Fixture("frames.elf")).Out);
}

// --check and --list-functions convert, report and write no file; the
// sample's functions all run where their blocks are loaded.
struct ReportCase {
    const char* Name;
    const char* Arguments;
};

class CliReport : public Cli, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CliReport, WritesNoFile)
{
    const auto result = Run(std::string(GetParam().Arguments) + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    std::istringstream lines(result.Out);
    // The static helper cell, in lcd_line's block, has a verdict too, which
    // says whose block carries it; then a line for each block.
    const std::regex verdict("[0-9A-F]{8} [0-9]+ (lcd_(pos|put|line) runs|cell runs \\(in the block lcd_line\\))|"
                             "block (lcd_(pos|put|line)|sample) [0-9]+ words");
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, verdict)) << line;
    if (std::string(GetParam().Arguments).find("--list-functions") == std::string::npos) {
        EXPECT_EQ(result.Out, "");
    }
    EXPECT_EQ(FileCount(), 2u) << "only standard output and error";
}

INSTANTIATE_TEST_SUITE_P(Options, CliReport,
                         ::testing::Values(ReportCase{"Check", "--check"}, ReportCase{"CheckMerge", "--check -m merge"},
                                           ReportCase{"ListFunctions", "--list-functions"},
                                           ReportCase{"ListAndCheck", "--list-functions --check"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, CheckFailsOnFatalWarnings)
{
    const auto result = Run("--check --fatal-warnings " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(result.Err.ends_with("divevavavozo-cli: " + Fixtures + "/frames.elf: error: warnings are errors "
                                     "in this run, so nothing was written\n"))
        << result.Err;
}

} // namespace
