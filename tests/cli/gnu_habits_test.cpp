// The command line's GNU habits and the places its messages name: "--",
// --color as GCC takes it, GCC_COLORS, an empty -o, the source line of
// -g, the file --check names, what --update tells and what -v adds.

#include "engine/elf/sourcelines.h"
#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

using divevavavozo::testing::Quoted;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::TempFolder;
using divevavavozo::testing::WriteFileBytes;
using Result = divevavavozo::testing::CommandResult;

// Runs the built command line through a shell and compares its exit status, output and messages
// with exact text. Every test goes through GnuHabits::Run, which starts the program in the test's
// own folder with a fixed date and without colour settings from the caller's environment. In the
// checks below, status 2 stands for a command line that is refused, and status 1 for a --check
// that found functions which cannot run.
const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;
// Fixes the date for each run; otherwise output that depends on the time could not be compared
// with a golden file.
const std::string Epoch = "SOURCE_DATE_EPOCH=1425564429 ";

class GnuHabits : public ::testing::Test {
protected:
    // `arguments` and `environment` are shell text built from the test's own
    // paths; the program runs in the test's folder.
    Result Run(const std::string& arguments, const std::string& environment = "")
    {
        // env removes the two colour variables before it applies the assignments, so a GCC_COLORS
        // given in `environment` still reaches the program, while one set by the developer does
        // not.
        return divevavavozo::testing::RunCommand("cd " + Quoted(folder.Path()) + " && env -u GCC_COLORS -u NO_COLOR " +
                                                     Epoch + environment + " " + Quoted(DIVEVAVAVOZO_CLI) + " " +
                                                     arguments,
                                                 folder / "stdout", folder / "stderr");
    }
    // Quoted for the shell; expected messages use the bare Fixtures path instead, because the
    // program sees its arguments without the quotes.
    static std::string Fixture(const std::string& name) { return Quoted(Fixtures + "/" + name); }

    TempFolder folder;
};

// An object whose name begins with "-" is still an INPUT after "--".
TEST_F(GnuHabits, DoubleDashEndsTheOptions)
{
    // The copy is named relative to the test's folder, where Run starts the program: a full path
    // would begin with "/" and not with "-".
    std::filesystem::copy_file(Fixtures + "/sample.elf", folder / "-lcd.elf");
    const std::string object = "-lcd.elf";
    const auto result = Run("-n sample -- " + Quoted(object));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/sample-join.bas"));

    const auto option = Run("-n sample " + Quoted(object));
    EXPECT_EQ(option.Status, 2) << "without --, it is an option";
    // After "--" even -q counts as an INPUT, so this command line has two of them.
    const auto two = Run("-- " + Quoted(object) + " -q");
    EXPECT_EQ(two.Status, 2);
    EXPECT_NE(two.Err.find("one INPUT only: '-q' is one too many"), std::string::npos) << two.Err;
}

struct ColourCase {
    const char* Name;
    const char* Arguments; // before the object
    const char* Environment;
    const char* WarningStart; // how the first warning's severity begins; empty for no colour at all
};

class Colours : public GnuHabits, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Colours, FollowGccsRules)
{
    // Standard error is captured in a file and is no terminal, so colour can come only from the
    // options. In the rows with a bare --color the next word is --check, which must not be taken
    // as its value.
    const auto result = Run(std::string(GetParam().Arguments) + " --check " + Fixture("frames.elf"),
                            GetParam().Environment);
    EXPECT_EQ(result.Status, 1) << result.Err;
    const std::string start = GetParam().WarningStart;
    if (start.empty()) {
        EXPECT_EQ(result.Err.find('\33'), std::string::npos) << result.Err;
        // Shows that a warning was printed at all; without this, empty output would pass the check
        // for no escape character.
        EXPECT_NE(result.Err.find(": warning: "), std::string::npos) << result.Err;
        return;
    }
    EXPECT_NE(result.Err.find(start + "warning:\33[m\33[K "), std::string::npos) << result.Err;
}

// A warning=01;32 in GCC_COLORS replaces the default 01;35, and an empty GCC_COLORS wins even over
// --color=always. In the last row printf puts a real escape character into the value, and the
// default colour is expected.
INSTANTIATE_TEST_SUITE_P(
    Options, Colours,
    ::testing::Values(ColourCase{"AloneMeansAlways", "--color", "", "\33[01;35m\33[K"},
                      ColourCase{"AloneLastMeansAlways", "--check", "", ""},
                      ColourCase{"WithAValue", "--color never", "", ""},
                      ColourCase{"WithAnEqualsSign", "--color=always", "", "\33[01;35m\33[K"},
                      ColourCase{"GccColorsGivesTheColour", "--color", "GCC_COLORS='warning=01;32:locus=04'",
                                 "\33[01;32m\33[K"},
                      ColourCase{"EmptyGccColorsTurnsThemOff", "--color=always", "GCC_COLORS=", ""},
                      // What is not a colour is not sent to the terminal.
                      ColourCase{"GccColorsOtherThanColoursIgnored", "--color",
                                 "GCC_COLORS=\"$(printf 'warning=01;32\\033]0;title')\"", "\33[01;35m\33[K"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GnuHabits, ColourAloneAtTheEndMeansAlways)
{
    // Here --color is the last word, with nothing after it that could be its value.
    const auto result = Run("--check " + Fixture("frames.elf") + " --color");
    EXPECT_NE(result.Err.find("\33[01;35m\33[Kwarning:"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("\33[01m\33[K" + Fixtures + "/frames.elf:\33[m\33[K"), std::string::npos)
        << result.Err;
}

TEST_F(GnuHabits, EmptyOutputIsAUsageError)
{
    // The quotes make the shell pass an empty argument; without them -o would take the object's
    // path as its file name.
    const auto result = Run("-o '' " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "") << "nothing goes to standard output instead";
    EXPECT_TRUE(result.Err.starts_with("divevavavozo-cli: error: -o needs a file name")) << result.Err;
}

TEST_F(GnuHabits, CheckNamesTheFileInItsLastError)
{
    const auto result = Run("--check " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 1);
    // ends_with, together with the final newline, requires this summary to be the last thing
    // printed, after all warnings.
    EXPECT_TRUE(result.Err.ends_with("divevavavozo-cli: " + Fixtures +
                                     "/frames.elf: error: 2 functions cannot run where their blocks are loaded: "
                                     "lcd_frames, lcd_flip\n"))
        << result.Err;
}

TEST_F(GnuHabits, WarningsNameTheSourceLineOfMinusG)
{
    // Without line tables the warnings cannot name lines.c:10, so the test is skipped rather than
    // failed.
    if (!divevavavozo::ReadsSourceLines())
        GTEST_SKIP() << "this build reads no line tables";
    const auto text = Run("--check " + Fixture("lines.elf"));
    EXPECT_NE(text.Err.find("divevavavozo-cli: " + Fixtures +
                            "/lines.elf: lines.c:10: warning: frames reads frames_drawn, a variable in .bss (the "
                            "word 3C029D01 at 9D000000), which does not travel with the block, and the address does "
                            "not move with it; declare it const and link with -Wl,-q so that it travels, or pass it "
                            "in from BASIC by reference\n"),
              std::string::npos)
        << text.Err;
    const auto json = Run("--check --diagnostics-format=json " + Fixture("lines.elf"));
    // The parse throws on anything but one JSON document, so no plain text may be mixed into
    // standard error.
    const auto diagnostics = nlohmann::json::parse(json.Err);
    EXPECT_EQ(diagnostics.at(0).at("source_file"), "lines.c");
    EXPECT_EQ(diagnostics.at(0).at("source_line"), 10);
    EXPECT_FALSE(diagnostics.at(1).contains("source_line")) << "the summary is about no word";
}

TEST_F(GnuHabits, UpdateNamesTheProgramAndTheUntouchedBlocksOnlyWhenVerbose)
{
    const std::string program = folder / "game.bas";
    WriteFileBytes(program, "10 PRINT 1\nCFunction other\n    00000000\nEnd CFunction\n");
    const auto quiet = Run("--update " + Quoted(program) + " " + Fixture("sample.elf"));
    EXPECT_EQ(quiet.Status, 0) << quiet.Err;
    // Compared whole, so a note about the untouched block would fail here: only the three added
    // blocks and the final step are told.
    EXPECT_EQ(quiet.Err, "divevavavozo-cli: " + program + ": added lcd_pos\ndivevavavozo-cli: " + program +
                             ": added lcd_put\ndivevavavozo-cli: " + program + ": added lcd_line\ndivevavavozo-cli: "
                             "updated " + program + "\n");
    // The program now holds the three blocks from the first run, so only the beginning is checked:
    // the note about other comes first.
    const auto verbose = Run("--verbose --update " + Quoted(program) + " " + Fixture("sample.elf"));
    EXPECT_TRUE(verbose.Err.starts_with("divevavavozo-cli: " + program + ": left other (line 2) as it was\n"))
        << verbose.Err;
    // -v and -q contradict each other and are refused together.
    EXPECT_EQ(Run("-v -q --update " + Quoted(program) + " " + Fixture("sample.elf")).Status, 2);

    // In JSON the program is the note's file, and the message the step.
    WriteFileBytes(program, "10 PRINT 1\n");
    const auto json = Run("--diagnostics-format=json --update " + Quoted(program) + " " + Fixture("sample.elf"));
    const auto notes = nlohmann::json::parse(json.Err);
    // Three blocks added and one "updated" make four notes. ASSERT stops here on another count,
    // before at(3) could throw.
    ASSERT_EQ(notes.size(), 4u) << json.Err;
    EXPECT_EQ(notes.at(0).at("kind"), "update");
    EXPECT_EQ(notes.at(0).at("file"), program);
    EXPECT_EQ(notes.at(0).at("message"), "added lcd_pos");
    EXPECT_EQ(notes.at(3).at("message"), "updated " + program);
}

} // namespace
