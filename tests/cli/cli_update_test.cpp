// --update from the command line: the blocks go into a BASIC program that
// keeps everything else, and a failure keeps the program as it was.

#include "tests/cli/clitest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;
using namespace divevavavozo::testing::cli;

// The block of a sample's Join text, its line ends made `lineEnd`, the last
// one left out.
std::string SampleBlock(const std::string& name, const std::string& lineEnd,
                        const std::string& sample = "crossblock")
{
    // The golden text has CRLF line ends, so both the search for the header and the loop below
    // look for "\r\n" whatever `lineEnd` is.
    const auto golden = ReadFileBytes(Fixtures + "/golden/" + sample + "-join.bas");
    // The line end closes the search text so that the name matches whole: "lcd_p" would not find
    // the header of lcd_put. A name that the golden text lacks gives npos, and `substr` below then
    // throws std::out_of_range instead of returning a wrong block.
    const auto start = golden.find("CFunction " + name + "\r\n");
    const std::string last = "End CFunction";
    // The count runs from the header to the last letter of "End CFunction": with the header at 100
    // and the end line at 160 it is 160 + 13 - 100 = 73. The line end after it stays out, so a
    // caller adds what follows the block in its own program.
    std::string block = golden.substr(start, golden.find(last, start) + last.size() - start);
    // The search resumes behind the text just put in. With "\r\n" as `lineEnd` a search from `at`
    // itself would find the same pair again and never finish.
    for (auto at = block.find("\r\n"); at != std::string::npos; at = block.find("\r\n", at + lineEnd.size()))
        block.replace(at, 2, lineEnd);
    return block;
}

// Runs --update on one program in the test's folder. The fixture only fixes the path; each test
// writes the program's first text before it calls `Update`, because the tool does not create a
// missing program.
class CliUpdate : public Cli {
protected:
    // Converts crossblock.elf alone, with `options` put ahead of --update. A test that needs
    // several sources calls `Run` itself.
    Result Update(const std::string& options = "")
    {
        return Run(options + " --update " + Quoted(program) + " " + Fixture("crossblock.elf"));
    }

    // Built from `folder`, which is ready by then because the base class is constructed first.
    std::string program = folder / "prog.bas";
};

TEST_F(CliUpdate, ReplacesAddsAndLeavesTheRestOfTheProgram)
{
    // Ends without a line end, so the first added block can start on a line of its own only if the
    // update supplies the break. The space after the last word must survive, since this block is
    // not one of the object's.
    const std::string other = "CFunction other\n    00000000\n    00000001 \nEnd CFunction";
    // The old header differs from lcd_put in case and is indented: names match without regard to
    // case, and the indent goes with the old block. The program's "\n" line ends also decide those
    // of the new blocks, although the golden text has "\r\n".
    WriteFileBytes(program, "10 PRINT \"hi\"\n  cfunction LCD_put\n    00000000\n    DEADBEEF \nEND CFUNCTION\n' "
                            "rest\n" +
                                other);
    const auto result = Update();
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    // The object gives lcd_pos, lcd_put, lcd_line. With lcd_put placed at its old block, the other
    // two follow at the end in that order, each after a line holding only an apostrophe, and the
    // text still ends without a line end.
    EXPECT_EQ(ReadFileBytes(program), "10 PRINT \"hi\"\n" + SampleBlock("lcd_put", "\n") + "\n' rest\n" + other +
                                          "\n'\n" + SampleBlock("lcd_pos", "\n") + "\n'\n" +
                                          SampleBlock("lcd_line", "\n"));
    // The block left as it was is named only with -v.
    EXPECT_EQ(result.Err, CrossblockNote(Fixtures + "/crossblock.elf") + "divevavavozo-cli: " + program +
                              ": replaced LCD_put by lcd_put\n" + "divevavavozo-cli: " + program + ": added lcd_pos\n" +
                              "divevavavozo-cli: " + program + ": added lcd_line\n" + "divevavavozo-cli: updated " +
                              program + "\n");
}

// The blocks of all sources in one replacement: each in place of its old
// block (with the comment of its end line), whatever the order there, the
// others at the end in the sources' order.
TEST_F(CliUpdate, SeveralSourcesReplaceInAnyOrderAndAddAtTheEnd)
{
    // The program's order is the reverse of the sources': STEP comes from calls.elf, the second
    // source, and stands before lcd_line from crossblock.elf, the first.
    WriteFileBytes(program, "10 PRINT 1\ncfunction STEP\n    0\nEnd CFunction\n20 GOTO 10\nCFunction lcd_line\n    "
                            "00000000\nEnd CFunction ' old\n30 END");
    const auto result = Run("--update " + Quoted(program) + " " + Fixture("crossblock.elf") + " " + Fixture("calls.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(program), "10 PRINT 1\n" + SampleBlock("step", "\n", "calls") + "\n20 GOTO 10\n" +
                                          SampleBlock("lcd_line", "\n") + "\n30 END\n'\n" +
                                          SampleBlock("lcd_pos", "\n") + "\n'\n" + SampleBlock("lcd_put", "\n") +
                                          "\n'\n" + SampleBlock("twice", "\n", "calls") + "\n'\n" +
                                          SampleBlock("checksum", "\n", "calls"));
    const std::string at = "divevavavozo-cli: " + program + ": ";
    // Replacements are told in the program's order, then additions in the sources' order. Two
    // names appear only where the spelling changes, as in STEP by step. The match is on the end of
    // the text because the notes on the objects come before it.
    EXPECT_TRUE(result.Err.ends_with(at + "replaced STEP by step\n" + at + "replaced lcd_line\n" + at +
                                     "added lcd_pos\n" + at + "added lcd_put\n" + at + "added twice\n" + at +
                                     "added checksum\n" + "divevavavozo-cli: updated " + program + "\n"))
        << result.Err;
}

TEST_F(CliUpdate, SecondRunWithTheSameObjectLeavesTheFileUntouched)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    // Fatal on failure: without a first update there is nothing for the second run to find up to
    // date.
    ASSERT_EQ(Update().Status, 0);
    const auto once = ReadFileBytes(program);
    // A year back, so that a rewrite with the very same bytes would still show as a changed time,
    // which comparing the contents alone would miss.
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(program, earlier);

    const auto again = Update();
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(ReadFileBytes(program), once);
    EXPECT_EQ(std::filesystem::last_write_time(program), earlier);
    EXPECT_TRUE(again.Err.ends_with("divevavavozo-cli: " + program +
                                    ": lcd_line is already up to date\ndivevavavozo-cli: nothing in " + program +
                                    " changes; it was left untouched\n"))
        << again.Err;
}

TEST_F(CliUpdate, MergedBlockIsNamedAfterTheProgramOrTheNameOption)
{
    // The block bears the program's base name, prog from prog.bas, which is the name a merged
    // block gets when -n gives none.
    WriteFileBytes(program, "CFunction prog\r\n    00000000\r\nEnd CFunction\r\n");
    const auto merged = Update("-m merge");
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_NE(merged.Err.find("divevavavozo-cli: " + program + ": replaced prog\n"), std::string::npos) << merged.Err;
    // With -n drv the merged block no longer matches prog, so the block of the run before stays
    // and a second one is added. -v is needed for the line on the block left alone.
    const auto named = Update("-v -m merge -n drv");
    EXPECT_NE(named.Err.find("divevavavozo-cli: " + program + ": left prog (line 1) as it was\ndivevavavozo-cli: " +
                             program + ": added drv\n"),
              std::string::npos)
        << named.Err;
    EXPECT_EQ(ReadFileBytes(program).find("'  File"), std::string::npos) << "no stamp line is added";
}

TEST_F(CliUpdate, QuietSaysNothingOnSuccess)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    const auto result = Update("-q");
    EXPECT_EQ(result.Status, 0);
    // Empty means that the note on the object is silenced too, not just the lines on the update.
    EXPECT_EQ(result.Err, "");
    // Shows that the silence comes from a run that did its work.
    EXPECT_NE(ReadFileBytes(program).find("CFunction lcd_put"), std::string::npos);
}

TEST_F(CliUpdate, ListingTellsWhatWasDone)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    const auto result = Update("-l");
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Err.find("'  processing " + Fixtures + "/crossblock.elf\n'  updating   " + program + "\n"),
              std::string::npos)
        << result.Err;
    // One search text for four lines, so they must follow each other directly and in the object's
    // order.
    EXPECT_NE(result.Err.find("'  added lcd_pos\n'  added lcd_put\n'  added lcd_line\n'  updated " + program + "\n"),
              std::string::npos)
        << result.Err;
    // Only what happened: no destination of the run's own, no stamp line.
    EXPECT_EQ(result.Err.find("saving to"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("'  File"), std::string::npos) << result.Err;
}

// Strings instead of character pointers, because a program text may hold a NUL byte and the
// messages are put together from parts.
struct UpdateFailureCase {
    std::string Name;
    std::optional<std::string> Program; // nothing: there is none
    std::string Arguments;              // {F} is the folder, {X} the fixtures
    // 1 when the conversion or the update fails, 2 when the command line itself is wrong.
    int Status;
    // The whole of standard error, compared for equality, with {F} and {X} as in the arguments.
    std::string Message;
};

class CliUpdateFailure : public Cli, public ::testing::WithParamInterface<UpdateFailureCase> {};

TEST_P(CliUpdateFailure, ExitsWithAMessageAndKeepsTheProgram)
{
    const auto& failure = GetParam();
    const auto program = folder / "prog.bas";
    if (failure.Program)
        WriteFileBytes(program, *failure.Program);
    // A copy, because one case names the object as the program to update, and a failing test must
    // not harm the fixture.
    std::filesystem::copy_file(Fixtures + "/crossblock.elf", folder / "obj.elf");

    // The paths go into the shell text without quotes, so the folder's path must hold no space or
    // other character that the shell acts on.
    const auto result = Run(Expand(failure.Arguments, folder.Path().string()));
    EXPECT_EQ(result.Status, failure.Status);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, Expand(failure.Message, folder.Path().string()));
    if (failure.Program) {
        EXPECT_EQ(ReadFileBytes(program), *failure.Program);
    }
    // Matters most where the object is also the program: it must come out byte for byte as it went
    // in.
    EXPECT_EQ(ReadFileBytes(folder / "obj.elf"), ReadFileBytes(Fixtures + "/crossblock.elf"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    // The three are obj.elf, standard output and standard error; a case with a program makes it 4.
    // An out.bas from the case with -o would make it 5.
    EXPECT_EQ(files, (failure.Program ? 1u : 0u) + 3u) << "no temporary or other file is left";
}

// Keeps {F} in the text; the test expands it together with the rest of the message.
const std::string ObjectWarnings = CrossblockNote("{F}/obj.elf");

// The notes in a message show how far the run came. They stand before errors about the program, as
// the objects are converted first, appear once when only the second source fails, twice when both
// convert, and not at all when the options clash. The NUL case needs the `s` suffix, since a plain
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUpdateFailure,
    ::testing::Values(
        UpdateFailureCase{"MissingProgram", std::nullopt, "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}/prog.bas: error: cannot be read: No such file or "
                                           "directory\n"},
        UpdateFailureCase{"NulBytes", "10 PRINT 1\n20 \0\n"s, "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "{F}/prog.bas:2: error: a NUL byte, which no BASIC text holds; nothing "
                                           "was written\n"},
        UpdateFailureCase{"HeaderWithoutEnd", "CFunction lcd_put\n    00000000\n", "--update {F}/prog.bas {F}/obj.elf",
                          1,
                          ObjectWarnings + "{F}/prog.bas:1: error: CFunction lcd_put has no End CFunction before the "
                                           "end of the text; nothing was written\n"},
        UpdateFailureCase{"TwoBlocksOfANewName", "CFunction lcd_put\nEnd CFunction\nCFunction LCD_PUT\nEnd CFunction\n",
                          "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "{F}/prog.bas:3: error: a second block named LCD_PUT (the first is on line "
                                           "1); it is unclear which one lcd_put replaces; nothing was written\n"},
        UpdateFailureCase{"SourceAsProgram", std::nullopt, "--update {F}/obj.elf {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}/obj.elf: error: the program is the source object "
                                           "itself; it was kept and nothing was written\n"},
        // A folder, and a device, which the update cannot replace.
        UpdateFailureCase{"ProgramIsAFolder", std::nullopt, "--update {F} {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}: error: cannot be read: it is not a regular file\n"},
        UpdateFailureCase{"ProgramIsADevice", std::nullopt, "--update /dev/null {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: /dev/null: error: cannot be updated: it is not a regular "
                                           "file; nothing was written\n"},
        UpdateFailureCase{"SourceNotConverted", "10 PRINT 1\n", "--update {F}/prog.bas {X}/sample.c", 1,
                          "divevavavozo-cli: {X}/sample.c: error: the file is not an ELF object: it does not begin "
                          "with the bytes 7F 45 4C 46\n"},
        UpdateFailureCase{"SecondSourceNotConverted", "10 PRINT 1\n", "--update {F}/prog.bas {F}/obj.elf {X}/sample.c",
                          1,
                          ObjectWarnings + "divevavavozo-cli: {X}/sample.c: error: the file is not an ELF object: it "
                                           "does not begin with the bytes 7F 45 4C 46\n"},
        UpdateFailureCase{"TwoSourcesMakeOneName", "10 PRINT 1\n", "--update {F}/prog.bas {F}/obj.elf {F}/obj.elf", 1,
                          ObjectWarnings + ObjectWarnings +
                              "divevavavozo-cli: {F}/prog.bas: error: cannot be updated: the conversion makes two "
                              "blocks named lcd_pos, which the program cannot tell apart; nothing was written\n"},
        UpdateFailureCase{"WithOutputOption", "10 PRINT 1\n", "-o {F}/out.bas --update {F}/prog.bas {F}/obj.elf", 2,
                          "divevavavozo-cli: error: --output and --update cannot be used together\n" + TryHelp}),
    [](const auto& info) { return info.param.Name; });

} // namespace
