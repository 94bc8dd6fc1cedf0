// Putting converted blocks into BASIC programs of every shape.

#include "engine/delivery/lockedfile.h"
#include "engine/update/basicblocks.h"
#include "engine/update/programfile.h"
#include "engine/update/programupdate.h"
#include "engine/update/streamedupdate.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace divevavavozo {
namespace {

using namespace std::string_literals;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Puts converted blocks into BASIC programs along two paths and expects the same bytes from both.
// Update works on whole strings: FindBlocks, UpdateBlocks, then UpdatedProgram. StreamInto feeds
// the same texts in pieces to a StreamedUpdate that rewrites a file in a temporary folder. The
// tables of Shapes and Refusals serve both paths, so a new row is run once whole and once for each
// entry of Streamings. On the streamed path the order matters: names first, then notices and text,
// then Conclude(), and only then is the file looked at. The last tests feed BlockFinder directly
// with cut texts.
std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? lineEnd : "") + lines[i];
    return text;
}

// Blocks as they stand in a program, without the line end of the last line.
std::string OldInit(const std::string& lineEnd = "\r\n")
{
    // Offset and data both differ from those of NewInit, so a replacement that kept part of the
    // old body would show in the compared bytes.
    return Joined({"CFunction lcd_init", "    00000000", "    DEADBEEF ", "End CFunction"}, lineEnd);
}

std::string NewInit(const std::string& lineEnd = "\r\n")
{
    // Two data lines against the one of OldInit: replacing the block also changes its length, so
    // whatever follows it in the program has to move.
    return Joined({"CFunction lcd_init", "    00000004", "    11111111 22222222 ", "    33333333 44444444 ",
                   "End CFunction"},
                  lineEnd);
}

std::string NewClear(const std::string& lineEnd = "\r\n")
{
    return Joined({"CFunction lcd_clear", "    00000000", "    55555555 ", "End CFunction"}, lineEnd);
}

// Far longer than the stretch of a block that is compared first.
std::string LongInit(const std::string& lineEnd, const std::string& lastWord)
{
    // The 200 equal lines of 76 characters put 15,600 bytes, counted with CR LF, between the
    // header lines and the last word. Two long blocks with different last words therefore agree
    // until almost their end.
    std::vector<std::string> lines{"CFunction lcd_init", "    00000000"};
    for (int i = 0; i < 200; ++i)
        lines.push_back("    11111111 22222222 33333333 44444444 55555555 66666666 77777777 88888888 ");
    lines.push_back("    " + lastWord + " ");
    lines.push_back("End CFunction");
    return Joined(lines, lineEnd);
}

std::string OldClear()
{
    return Joined({"CFunction lcd_clear", "    00000000", "    DEADBEEF ", "End CFunction"}, "\r\n");
}

// Bears the same name as OtherBlock but another offset and word: this one comes from a conversion,
// while OtherBlock stands in a program as a bystander that must survive.
std::string NewOther()
{
    return Joined({"CFunction other", "    00000008", "    77777777 ", "End CFunction"}, "\r\n");
}

std::string OtherBlock()
{
    return Joined({"CFunction other", "    00000000", "    66666666 ", "End CFunction"}, "\r\n");
}

using BlockTexts = std::vector<std::string>;

// The conversion's blocks, each named as its header line names it.
std::vector<NewBlock> Converted(const BlockTexts& texts)
{
    // The names are views into the given texts, not copies, so the texts must outlive the blocks.
    // Passing a temporary list is fine only as long as the result is used within the same
    // expression.
    std::vector<NewBlock> blocks;
    for (const auto& text : texts) {
        // The header is cut at the first CR, so new texts must be written with CR LF or CR; with
        // LF alone the whole text would become the name. A nameless block needs the blank in
        // "CFunction " too: without it the header has 9 characters, and taking the substring from
        // 10 on would throw.
        const std::string_view header = std::string_view(text).substr(0, text.find('\r'));
        blocks.push_back({header.substr(std::string_view("CFunction ").size()), text});
    }
    return blocks;
}

// The new blocks carry CR LF even where the program has other line ends. The LF and CR rows of
// Shapes are given these same texts and expect them with the program's line end.
const BlockTexts InitOnly{NewInit()};
const BlockTexts InitAndClear{NewInit(), NewClear()};

// The update as the program's new bytes.
struct Updated {
    std::string Program;
    bool Changed = false;
    // A note for each CFunction block, in the order of the program, then the added ones. New
    // blocks init, other, clear against a program holding clear and init give: replaced lcd_clear,
    // replaced lcd_init, added other.
    std::vector<std::string> Done;
};

Result<Updated> Update(std::string_view program, const BlockTexts& texts)
{
    // Kept in a variable because the blocks are used twice: to work out the update and again to
    // put the bytes together.
    const auto blocks = Converted(texts);
    const auto old = FindBlocks(program);
    // The error of either stage is passed on as it is, so that the refusal tests can compare both
    // its message and its line.
    if (!old)
        return old.Error();
    auto update = UpdateBlocks(program, *old, blocks);
    if (!update)
        return update.Error();
    // The new bytes are built from the update, the extents found before and both texts, so these
    // must be the very ones UpdateBlocks was given.
    return Updated{UpdatedProgram(*update, *old, program, blocks), update->Changed, update->Done};
}

// A row says that Program, updated with NewBlocks, becomes Expected with the notes in Done.
// Whether anything changes is not stored: the tests derive it by comparing Expected with Program.
// Name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct ShapeCase {
    std::string Name;
    std::string Program;
    BlockTexts NewBlocks;
    std::string Expected;
    std::vector<std::string> Done;
};

// GoogleTest finds this by argument-dependent lookup and then shows the case's name instead of the
// raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ProgramShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ProgramShapes, KeepEveryByteOutsideTheReplacedBlocks)
{
    const auto update = Update(GetParam().Program, GetParam().NewBlocks);
    ASSERT_TRUE(update) << update.Why();
    EXPECT_EQ(update->Program, GetParam().Expected);
    EXPECT_EQ(update->Changed, GetParam().Expected != GetParam().Program);
    EXPECT_EQ(update->Done, GetParam().Done);
}

TEST_P(ProgramShapes, UpdatingTwiceGivesTheBytesOfOnce)
{
    const auto once = Update(GetParam().Program, GetParam().NewBlocks);
    ASSERT_TRUE(once) << once.Why();
    // The second pass reads the output of the first, so a block that was added the first time must
    // now be found by its name. Otherwise another "'" line and another copy would be appended.
    const auto twice = Update(once->Program, GetParam().NewBlocks);
    ASSERT_TRUE(twice) << twice.Why();
    EXPECT_EQ(twice->Program, once->Program);
    EXPECT_FALSE(twice->Changed);
}

std::vector<ShapeCase> Shapes()
{
    // The note where program and conversion spell the name alike; where only the case differs, the
    // note gives both spellings, as in NameInOtherCase.
    const std::string replaced = "replaced lcd_init";
    // A block's text stops before the line end of its last line, so a replacement leaves that line
    // end to the program. An added block ends as the program did: "10 A=1\r\n" gets a final line
    // end after the block, "10 A=1" gets none, though a line end is put in before the "'" line. An
    // empty program gets no line end in front, but one after the block.
    return {
        {"BlockAtTheStart", OldInit() + "\r\n10 PRINT 1\r\n", InitOnly, NewInit() + "\r\n10 PRINT 1\r\n", {replaced}},
        {"BlockInTheMiddle", "10 A=1 ' caf\xE9\r\n\r\n" + OldInit() + "\r\n\r\n20 B=2\r\n", InitOnly,
         "10 A=1 ' caf\xE9\r\n\r\n" + NewInit() + "\r\n\r\n20 B=2\r\n", {replaced}},
        {"BlockAtTheEnd", "10 A=1\r\n'\r\n" + OldInit() + "\r\n", InitOnly, "10 A=1\r\n'\r\n" + NewInit() + "\r\n",
         {replaced}},
        {"BlockAtTheEndWithoutFinalLineEnd", "10 A=1\r\n" + OldInit(), InitOnly, "10 A=1\r\n" + NewInit(),
         {replaced}},
        {"BlockAdded", "10 A=1\r\n", InitOnly, "10 A=1\r\n'\r\n" + NewInit() + "\r\n", {"added lcd_init"}},
        {"BlockAddedWithoutFinalLineEnd", "10 A=1", InitOnly, "10 A=1\r\n'\r\n" + NewInit(), {"added lcd_init"}},
        {"BlockAddedToAnEmptyProgram", "", InitOnly, "'\r\n" + NewInit() + "\r\n", {"added lcd_init"}},
        {"BlocksInAnotherOrderThanTheProgramsAndOneAddedBetween",
         "10 A=1\r\n" + OldClear() + "\r\n20 B=2\r\n" + OldInit() + "\r\n",
         {NewInit(), NewOther(), NewClear()},
         "10 A=1\r\n" + NewClear() + "\r\n20 B=2\r\n" + NewInit() + "\r\n'\r\n" + NewOther() + "\r\n",
         {"replaced lcd_clear", replaced, "added other"}},
        {"ReplacedAndAdded", "10 A=1\r\n" + OldInit() + "\r\n20 B=2\r\n", InitAndClear,
         "10 A=1\r\n" + NewInit() + "\r\n20 B=2\r\n'\r\n" + NewClear() + "\r\n", {replaced, "added lcd_clear"}},
        {"LfLineEnds", "10 A=1\n" + OldInit("\n") + "\n20 B=2\n", InitAndClear,
         "10 A=1\n" + NewInit("\n") + "\n20 B=2\n'\n" + NewClear("\n") + "\n", {replaced, "added lcd_clear"}},
        {"CrLineEnds", "10 A=1\r" + OldInit("\r") + "\r20 B=2\r", InitAndClear,
         "10 A=1\r" + NewInit("\r") + "\r20 B=2\r'\r" + NewClear("\r") + "\r", {replaced, "added lcd_clear"}},
        // The first line end found is the program's; every other line keeps its own.
        {"MixedLineEnds", "10 A=1\n20 B=2\r\n" + OldInit("\r\n") + "\r\n30 C=3\r", InitAndClear,
         "10 A=1\n20 B=2\r\n" + NewInit("\n") + "\r\n30 C=3\r'\n" + NewClear("\n") + "\n",
         {replaced, "added lcd_clear"}},
        {"NoLineEndAtAllTakesCrLf", "10 A=1", InitAndClear,
         "10 A=1\r\n'\r\n" + NewInit() + "\r\n'\r\n" + NewClear(), {"added lcd_init", "added lcd_clear"}},
        {"NameInOtherCase", "cfunction LCD_Init\r\n    00000000\r\nEND CFUNCTION\r\n", InitOnly, NewInit() + "\r\n",
         {"replaced LCD_Init by lcd_init"}},
        {"IndentedHeaderAndEnd", "10 A=1\r\n \tCFunction   lcd_init\r\n    00000000\r\n\t End \t CFunction \r\n",
         InitOnly, "10 A=1\r\n" + NewInit() + "\r\n", {replaced}},
        {"HeaderWithParameterTypesAndEndWithComment",
         "CFunction lcd_init integer, integer\r\n    00000000\r\nEnd CFunction ' of lcd_init\r\n", InitOnly,
         NewInit() + "\r\n", {replaced}},
        {"OtherBlocksLeftAlone",
         OtherBlock() + "\r\n'\r\n" + OldInit() + "\r\nCSub lcd_clear\r\n    0\r\nEnd CSub\r\n" + OtherBlock() +
             "\r\n",
         InitOnly,
         OtherBlock() + "\r\n'\r\n" + NewInit() + "\r\nCSub lcd_clear\r\n    0\r\nEnd CSub\r\n" + OtherBlock() +
             "\r\n",
         {"left other (line 1) as it was", replaced, "left other (line 13) as it was"}},
        {"LookalikesAreNoHeaders",
         "' CFunction lcd_init\r\nCFunctionlcd_init\r\nCFunction lcd_init2\r\nEnd CFunction\r\n", InitOnly,
         "' CFunction lcd_init\r\nCFunctionlcd_init\r\nCFunction lcd_init2\r\nEnd CFunction\r\n'\r\n" + NewInit() +
             "\r\n",
         {"left lcd_init2 (line 3) as it was", "added lcd_init"}},
        {"AlreadyUpToDate", "10 A=1\r\n" + NewInit() + "\r\n", InitOnly, "10 A=1\r\n" + NewInit() + "\r\n",
         {"lcd_init is already up to date"}},
        {"LongBlockUpToDateWithLfLineEnds", "10 A=1\n" + LongInit("\n", "99999999") + "\n",
         {LongInit("\r\n", "99999999")}, "10 A=1\n" + LongInit("\n", "99999999") + "\n",
         {"lcd_init is already up to date"}},
        {"LongBlockChangedInItsLastLine", LongInit("\r\n", "99999999") + "\r\n", {LongInit("\r\n", "AAAAAAAA")},
         LongInit("\r\n", "AAAAAAAA") + "\r\n", {replaced}},
        {"ByteOrderMarkBeforeTheFirstHeader", "\xEF\xBB\xBF" + OldInit() + "\r\n", InitOnly,
         "\xEF\xBB\xBF" + NewInit() + "\r\n", {replaced}},
        {"ByteOrderMarkOfAProgramWithoutBlocks", "\xEF\xBB\xBF", InitOnly, "\xEF\xBB\xBF'\r\n" + NewInit() + "\r\n",
         {"added lcd_init"}},
        {"NameEndsAtAComment", "CFunction lcd_init' old\r\n    00000000\r\nEnd CFunction\r\n", InitOnly,
         NewInit() + "\r\n", {replaced}},
        {"EndFollowedDirectlyByAComment", "CFunction lcd_init\r\n    00000000\r\nEnd CFunction' old\r\n", InitOnly,
         NewInit() + "\r\n", {replaced}},
        {"BlockWithoutAName", "10 A=1\r\n", {"CFunction \r\n    00000000\r\nEnd CFunction"},
         "10 A=1\r\n'\r\nCFunction \r\n    00000000\r\nEnd CFunction\r\n", {"added the block without a name"}},
        {"BlockWithoutANameReplaced", "CFunction\r\n    DEADBEEF\r\nEnd CFunction\r\n",
         {"CFunction \r\n    00000000\r\nEnd CFunction"}, "CFunction \r\n    00000000\r\nEnd CFunction\r\n",
         {"replaced the block without a name"}},
        {"NoNewBlocks", OldInit() + "\r\n", {}, OldInit() + "\r\n",
         {"left lcd_init (line 1) as it was"}},
    };
}

// GoogleTest accepts only letters, digits and underscores in these names, and no name twice in a
// suite.
INSTANTIATE_TEST_SUITE_P(Table, ProgramShapes, ::testing::ValuesIn(Shapes()),
                         [](const auto& info) { return info.param.Name; });

struct RefusalCase {
    std::string Name;
    std::string Program;
    BlockTexts NewBlocks;
    std::string Message;
    // Line of the program where the fault lies. It stays 0 for a clash among the new blocks
    // themselves, which has no place in the program; StreamedRefusals also picks the expected
    // wording by it.
    std::size_t Line = 0;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ProgramRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ProgramRefusals, NameTheLineAndGiveNoProgram)
{
    const auto update = Update(GetParam().Program, GetParam().NewBlocks);
    ASSERT_FALSE(update);
    EXPECT_EQ(update.Why(), GetParam().Message);
    EXPECT_EQ(update.Error().Line, GetParam().Line);
}

std::vector<RefusalCase> Refusals()
{
    return {
        {"HeaderWithoutEndBeforeTheNextHeader", "10 A=1\r\nCFunction other\r\n    0\r\n" + OldInit() + "\r\n",
         InitOnly, "CFunction other has no End CFunction before the next CFunction on line 4", 2},
        {"HeaderWithoutEndBeforeTheEnd", OldInit() + "\r\nCFunction other\r\n    0\r\n", InitOnly,
         "CFunction other has no End CFunction before the end of the text", 5},
        {"TwoBlocksWithTheNameOfANewOne", OldInit() + "\r\n10 A=1\r\n" + "cfunction LCD_INIT\r\nEnd CFunction",
         InitOnly,
         "a second block named LCD_INIT (the first is on line 1); it is unclear which one lcd_init replaces", 6},
        {"TwoNewBlocksOfOneName", "10 A=1\r\n",
         {NewClear(), Joined({"CFunction LCD_CLEAR", "    00000000", "End CFunction"}, "\r\n")},
         "the conversion makes two blocks named lcd_clear, which the program cannot tell apart"},
        // Of the two faults, the one whose new block comes first is told.
        {"RepeatedNewNameBeforeAnUnclearOne", OldInit() + "\r\n10 A=1\r\n" + "cfunction LCD_INIT\r\nEnd CFunction",
         {NewClear(), Joined({"CFunction LCD_CLEAR", "    00000000", "End CFunction"}, "\r\n"), NewInit()},
         "the conversion makes two blocks named lcd_clear, which the program cannot tell apart"},
        {"UnclearNameBeforeARepeatedNewOne", OldInit() + "\r\n10 A=1\r\n" + "cfunction LCD_INIT\r\nEnd CFunction",
         {NewInit(), NewClear(), Joined({"CFunction Lcd_Clear", "    00000000", "End CFunction"}, "\r\n")},
         "a second block named LCD_INIT (the first is on line 1); it is unclear which one lcd_init replaces", 6},
        // A repeated name that the program bears, and one that it does not:
        // again the first repeat in the new blocks' order is told.
        {"TwoNewBlocksOfTheProgramsName", OldInit() + "\r\n",
         {NewInit(), Joined({"CFunction LCD_Init", "    00000000", "End CFunction"}, "\r\n")},
         "the conversion makes two blocks named lcd_init, which the program cannot tell apart"},
        {"RepeatedOldNameBeforeARepeatedNewOne", OldInit() + "\r\n",
         {NewInit(), NewClear(), Joined({"CFunction LCD_INIT", "    00000000", "End CFunction"}, "\r\n"),
          Joined({"CFunction LCD_CLEAR", "    00000000", "End CFunction"}, "\r\n")},
         "the conversion makes two blocks named lcd_init, which the program cannot tell apart"},
        {"RepeatedNewNameBeforeARepeatedOldOne", OldInit() + "\r\n",
         {NewInit(), NewClear(), Joined({"CFunction LCD_CLEAR", "    00000000", "End CFunction"}, "\r\n"),
          Joined({"CFunction LCD_INIT", "    00000000", "End CFunction"}, "\r\n")},
         "the conversion makes two blocks named lcd_clear, which the program cannot tell apart"},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return info.param.Name; });

// How a StreamedUpdate is handed the texts: in pieces of a size (moved on
// past a CR LF they would part), the blocks' notices all before the text or
// each as late as a run may tell it, the program open from the start or only
// once every text came.
struct Streaming {
    std::string Name;
    // Must be at least 1, or FeedRun would not get on; std::string::npos gives the text as one
    // piece.
    std::size_t PieceSize;
    bool LateNotices;
    bool ProgramOpenedLate;
};

// Later tests take Streamings[1] by its position and rely on its small pieces, late notices and a
// program opened at once, so new entries belong at the end.
const std::vector<Streaming> Streamings{
    {"ByteByByte", 1, false, false},
    {"SmallPiecesNoticesLate", 7, true, false},
    {"SmallPiecesProgramLate", 7, false, true},
    {"LargerPiecesAllLate", 64, true, true},
    {"WholeText", std::string::npos, true, false},
};

// A run's text as the conversion makes it: a stamp line, a "'" line, the
// blocks parted by "'" lines, a final line end.
void FeedRun(StreamedUpdate& update, const BlockTexts& texts, const Streaming& how)
{
    // The opening ends with a "'" that has no line end yet. Because of these lines the first block
    // does not start at offset 0, so offsets counted from the first block would be noticed.
    std::string text = "'  File prog.bas written 05-03-2015 14:07:09\r\n'";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The first block only has to end the opening's "'" line; later ones must also end the
        // block before them and bring a "'" line of their own.
        text += i > 0 ? "\r\n'\r\n" : "\r\n";
        // The extent runs from the header's first byte to one past "End CFunction"; the line end
        // after that is outside it.
        extents.emplace_back(text.size(), text.size() + texts[i].size());
        text += texts[i];
    }
    text += "\r\n";
    std::vector<std::string_view> names;
    // The vector made by Converted is gone after the loop, but the names stay valid because they
    // are views into texts.
    for (const NewBlock& block : Converted(texts))
        names.push_back(block.Name);
    // Told even when a run has no blocks, since the update waits for the names of the number of
    // runs it was built with.
    update.BlockNames(names);
    // Both counters are shared by the calls of tell below, so a notice goes out once however often
    // tell is called.
    std::size_t started = 0;
    std::size_t ended = 0;
    // Before a piece that ends at `end`: the starts it may hold, and the ends
    // that a byte of it follows.
    const auto tell = [&](std::uint64_t end) {
        // A start equal to end belongs to the next piece: with a piece that stops at offset 64, a
        // block starting at 64 is not told yet.
        for (; started < extents.size() && extents[started].first < end; ++started)
            update.BlockStarts(started, extents[started].first);
        // An end is told only when the piece holds a byte behind the block. If a block ends at
        // 100, a piece that stops at 100 completes it without a notice, and one that stops at 101
        // is preceded by it.
        for (; ended < extents.size() && extents[ended].second < end; ++ended)
            update.BlockEnds(ended, extents[ended].second);
    };
    // The bound lies beyond the text, so the starts of all blocks go out first, then all ends, and
    // the calls in the loop below find nothing left to tell.
    if (!how.LateNotices)
        tell(text.size() + 1);
    for (std::size_t at = 0; at < text.size();) {
        // The size is cut to the text's length before it is added, so that npos cannot wrap the
        // sum round; the outer minimum stops the last piece at the text's end.
        std::size_t end = std::min(text.size(), at + std::min(how.PieceSize, text.size()));
        // A piece never ends between CR and LF, so even ByteByByte hands over a CR LF as one piece
        // of two bytes.
        if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n')
            ++end;
        // The notices must come before the piece they speak of, hence tell before Take.
        tell(end);
        update.Take(std::string_view(text).substr(at, end - at));
        at = end;
    }
    tell(text.size() + 1);
}

// The program at `path` updated by the runs' blocks as they stream in.
Result<std::vector<std::string>> StreamInto(const std::string& path, const std::vector<BlockTexts>& runs,
                                            const Streaming& how)
{
    // The update is built on the future alone, so it can take names and text before there is a
    // program. A failed open travels through the same promise as a Result.
    std::promise<Result<ProgramFile>> opened;
    StreamedUpdate update(opened.get_future(), runs.size());
    if (!how.ProgramOpenedLate)
        opened.set_value(ProgramFile::Open(path, {}));
    for (const auto& run : runs)
        FeedRun(update, run, how);
    // Fulfilled after the texts but before Conclude(), which cannot finish without the program. As
    // everything here runs on one thread, the texts must stay small: one that runs megabytes ahead
    // waits for the program, and nobody would open it.
    if (how.ProgramOpenedLate)
        opened.set_value(ProgramFile::Open(path, {}));
    return update.Conclude();
}

// Counts what stands directly in the folder, directories included, so 1 means that the program is
// alone there.
std::size_t FilesIn(const TempFolder& folder)
{
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    return files;
}

// The program as it was an hour ago, to tell whether it was written again.
std::filesystem::file_time_type WrittenAnHourAgo(const std::string& path, const std::string& bytes)
{
    WriteFileBytes(path, bytes);
    // Writing the file sets its time to now, so it is set back afterwards. A whole hour keeps a
    // rewrite from being missed on a file system with coarse times.
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path, earlier);
    return earlier;
}

// A test's name: its case's, then its streaming's.
const auto CaseThenStreaming = [](const auto& info) {
    // Generic, so that it names the pairs of shapes and of refusals alike, for example
    // BlockAtTheStart_ByteByByte.
    return std::get<0>(info.param).Name + "_" + std::get<1>(info.param).Name;
};

class StreamedShapes : public ::testing::TestWithParam<std::tuple<ShapeCase, Streaming>> {};

TEST_P(StreamedShapes, GiveTheBytesOfTheWholeTextsAndRewriteOnlyAChangedProgram)
{
    const auto& [shape, how] = GetParam();
    TempFolder folder;
    const std::string path = folder / "prog.bas";
    const auto earlier = WrittenAnHourAgo(path, shape.Program);

    const auto done = StreamInto(path, {shape.NewBlocks}, how);
    ASSERT_TRUE(done) << done.Why();
    const bool changes = shape.Expected != shape.Program;
    auto expected = shape.Done;
    // The streamed update ends its notes with one more line about the file as a whole, which the
    // notes from Update do not have; it is appended to the row's own.
    expected.push_back(changes ? "updated " + path : "nothing in " + path + " changes; it was left untouched");
    EXPECT_EQ(*done, expected);
    EXPECT_EQ(ReadFileBytes(path), shape.Expected);
    if (!changes) {
        // Equal bytes alone would not show that an unchanged program was written again; its
        // untouched time does.
        EXPECT_EQ(std::filesystem::last_write_time(path), earlier);
    }
    EXPECT_EQ(FilesIn(folder), 1u) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, StreamedShapes, ::testing::Combine(::testing::ValuesIn(Shapes()),
                                                                   ::testing::ValuesIn(Streamings)),
                         CaseThenStreaming);

// A text that runs megabytes ahead of a program still being read, on a
// thread of its own, waits for it rather than being kept whole, and gives
// the same program.
TEST(StreamedUpdate, TextFarAheadOfAProgramReadLateWaitsForIt)
{
    // A line has 30 characters and CR LF, so the 200,000 lines make 6,400,000 bytes, while the
    // program that waits to be opened is tiny.
    std::string lines;
    for (int i = 0; i < 200000; ++i)
        lines += "    00000000 00000000 00000000\r\n";
    const BlockTexts texts{"CFunction big\r\n    00000000\r\n" + lines + "End CFunction"};
    const std::string program = "10 A=1\r\nCFunction big\r\n    FFFFFFFF\r\nEnd CFunction\r\n";
    TempFolder folder;
    const std::string path = folder / "prog.bas";
    WriteFileBytes(path, program);

    std::promise<Result<ProgramFile>> opened;
    StreamedUpdate update(opened.get_future(), 1);
    // The program has to be opened on another thread, because FeedRun may block on this one until
    // it is there. The pause only gives the text time to get ahead; the result does not depend on
    // it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        opened.set_value(ProgramFile::Open(path, {}));
    });
    // FeedRun reads only the piece size and the notices' setting; that the program comes late is
    // the opener's doing. The text goes over in about a hundred pieces of 64 KB.
    FeedRun(update, texts, {"LargePieces", std::size_t{1} << 16, false, true});
    // Joined before the first ASSERT that could leave the test, since destroying a thread that is
    // still joinable ends the process.
    opener.join();
    const auto done = update.Conclude();
    ASSERT_TRUE(done) << done.Why();
    const auto whole = Update(program, texts);
    ASSERT_TRUE(whole) << whole.Why();
    EXPECT_EQ(ReadFileBytes(path), whole->Program);
}

class StreamedRefusals : public ::testing::TestWithParam<std::tuple<RefusalCase, Streaming>> {};

TEST_P(StreamedRefusals, KeepTheProgramAndLeaveNoFile)
{
    const auto& [refusal, how] = GetParam();
    TempFolder folder;
    const std::string path = folder / "prog.bas";
    const auto earlier = WrittenAnHourAgo(path, refusal.Program);

    const auto done = StreamInto(path, {refusal.NewBlocks}, how);
    ASSERT_FALSE(done);
    // A fault with a line is told with its bare message. One without a line gets "cannot be
    // updated: " in front, as nothing else would say what it is about. Both end by saying that
    // nothing was written.
    EXPECT_EQ(done.Why(), refusal.Line > 0 ? refusal.Message + "; nothing was written"
                                           : "cannot be updated: " + refusal.Message + "; nothing was written");
    EXPECT_EQ(done.Error().Line, refusal.Line);
    EXPECT_EQ(ReadFileBytes(path), refusal.Program);
    // The bytes would also match if the same program had been written back, so the time is
    // compared too.
    EXPECT_EQ(std::filesystem::last_write_time(path), earlier);
    EXPECT_EQ(FilesIn(folder), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamedRefusals, ::testing::Combine(::testing::ValuesIn(Refusals()),
                                                                     ::testing::ValuesIn(Streamings)),
                         CaseThenStreaming);

struct RunsCase {
    std::string Name;
    std::string Program;
    // The blocks of each run, in the order the runs are fed. A run may be empty and still counts
    // among those the update waits for.
    std::vector<BlockTexts> Runs;
    std::string Refused = {}; // why the update is refused, if it is
};

void PrintTo(const RunsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SeveralRuns : public ::testing::TestWithParam<RunsCase> {};

// The runs' texts come one after another; the program is laid out only once
// the last run told its names.
TEST_P(SeveralRuns, GiveWhatAllTheirBlocksGiveAtOnce)
{
    const auto& c = GetParam();
    BlockTexts all;
    // Put end to end in the order of the runs, so that the whole update sees the new blocks in the
    // order in which the streamed one is told them.
    for (const auto& run : c.Runs)
        all.insert(all.end(), run.begin(), run.end());
    const auto whole = Update(c.Program, all);
    // Checks the row itself first: the whole update must succeed exactly where the row names no
    // refusal, as its result is the yardstick for the streamed ones.
    ASSERT_EQ(bool(whole), c.Refused.empty());
    for (const auto& how : Streamings) {
        // A folder and program of its own for each streaming, because the one before may have
        // rewritten its file.
        TempFolder folder;
        const std::string path = folder / "prog.bas";
        WriteFileBytes(path, c.Program);
        const auto done = StreamInto(path, c.Runs, how);
        if (whole) {
            ASSERT_TRUE(done) << how.Name << ": " << done.Why();
            EXPECT_EQ(ReadFileBytes(path), whole->Program) << how.Name;
            // The last note speaks of the file and has no counterpart in the whole update, so it
            // is left out of the comparison.
            EXPECT_EQ(std::vector<std::string>(done->begin(), done->end() - 1), whole->Done) << how.Name;
        } else {
            ASSERT_FALSE(done) << how.Name;
            EXPECT_EQ(done.Why(), c.Refused);
            EXPECT_EQ(ReadFileBytes(path), c.Program) << how.Name;
        }
        EXPECT_EQ(FilesIn(folder), 1u) << how.Name;
    }
}

// In OneWithoutBlocks the program can be laid out only after the third, empty run has told its
// empty list of names. In TwoMakeOneName the repeated name lies in different runs, so neither run
// shows the clash by itself.
INSTANTIATE_TEST_SUITE_P(
    Table, SeveralRuns,
    ::testing::Values(
        RunsCase{"EachReplacesAndAdds", "10 A=1\r\n" + OldInit() + "\r\n" + OldClear() + "\r\n",
                 {{NewClear(), NewOther()}, {NewInit()}}},
        RunsCase{"OneWithoutBlocks", OldInit() + "\r\n", {{}, {NewInit(), NewClear()}, {}}},
        RunsCase{"TwoMakeOneName", OldInit() + "\r\n", {{NewInit()}, {NewClear(), NewInit()}},
                 "cannot be updated: the conversion makes two blocks named lcd_init, which the program cannot tell "
                 "apart; nothing was written"}),
    [](const auto& info) { return info.param.Name; });

// Dropped without Conclude(), as when a run failed: the program is kept and
// the temporary file goes, also when the update was being written.
TEST(StreamedUpdate, DroppedItLeavesTheProgramAsItWas)
{
    // One run text is fed in both rounds. With one run expected, the names are complete and
    // writing can begin; with two, the second never comes and the update is dropped while still
    // waiting for it.
    for (const std::size_t runs : {1, 2}) {
        TempFolder folder;
        const std::string path = folder / "prog.bas";
        const auto earlier = WrittenAnHourAgo(path, OldInit() + "\r\n");
        {
            // The inner block ends the update's life before the checks, so they see what its
            // destructor left behind.
            std::promise<Result<ProgramFile>> opened;
            StreamedUpdate update(opened.get_future(), runs);
            opened.set_value(ProgramFile::Open(path, {}));
            FeedRun(update, InitAndClear, Streamings[1]);
        }
        EXPECT_EQ(ReadFileBytes(path), OldInit() + "\r\n");
        EXPECT_EQ(std::filesystem::last_write_time(path), earlier);
        EXPECT_EQ(FilesIn(folder), 1u) << runs;
    }
}

// Concluded, an update that is still held (the command line keeps it to
// the end of the process) lets the next update of the program start, and
// leaves no temporary file, whether it replaced the program or not.
TEST(StreamedUpdate, ConcludedItHoldsNeitherTheLockNorAFile)
{
    // The first program has its init replaced and a clear added; the second already holds both
    // blocks as converted, so Conclude() leaves it alone. The lock must be free after either.
    for (const std::string& before : {OldInit() + "\r\n", NewInit() + "\r\n" + NewClear() + "\r\n"}) {
        TempFolder folder;
        const std::string path = folder / "prog.bas";
        WriteFileBytes(path, before);
        std::promise<Result<ProgramFile>> opened;
        // Held in an optional so that the update outlives Conclude() and can still be dropped at a
        // chosen moment below.
        std::optional<StreamedUpdate> update(std::in_place, opened.get_future(), 1);
        opened.set_value(ProgramFile::Open(path, {}));
        FeedRun(*update, InitAndClear, Streamings[1]);
        ASSERT_TRUE(update->Conclude());
        // Opened on another thread, since opening waits as long as the lock is held and would
        // otherwise hang the test instead of failing it. The future of std::async also waits in
        // its destructor, so the open must be able to finish before the test is left.
        auto next = std::async(std::launch::async, [&] { return bool(LockedFile::Open(path)); });
        const bool lockFree = next.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Dropped, the update lets the waiting open through, so a failure ends the test.
        update.reset();
        ASSERT_TRUE(lockFree) << "the lock is still held";
        // Besides the lock being free, the open itself must have succeeded.
        EXPECT_TRUE(next.get());
        EXPECT_EQ(FilesIn(folder), 1u);
    }
}

// A file is taken apart as it is read: a line, a CR LF or the byte-order
// mark cut between two pieces must not change what is found.
// Lines of every length up to past two 16-byte stretches, each of the three
// line ends after each, and blocks among them: where a line break is found
// at once in a long text must match where bytes fed one by one find it.
std::string LinesOfEveryLength()
{
    const char* ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    // Lengths go from 0 to 36 while the line ends change in turn. As 37 and 3 share no factor, 111
    // lines meet each pairing once, except where a header stands instead, at 20, 60 and 100.
    for (std::size_t i = 0; i < 120; ++i) {
        text += i % 40 == 20 ? "CFunction f" + std::to_string(i) : std::string(i % 37, 'x');
        text += ends[i % 3];
        if (i % 40 == 25)
            text += std::string("End CFunction") + ends[(i + 1) % 3];
    }
    return text;
}

TEST(BlockFinder, PiecesOfAnySizeFindWhatTheWholeTextFinds)
{
    const std::string texts[] = {
        LinesOfEveryLength(),
        "\xEF\xBB\xBF" + OldInit() + "\r\n10 A=1\r\n" + NewClear() + "\r\n",
        "10 A=1\n" + OldInit("\n") + "\n20 B=2\r" + NewClear("\r") + "\r",
        "10 A=1\r\n" + OldInit("\r\n"),
        "\xEF\xBB\xBF",
    };
    for (const auto& text : texts) {
        const auto whole = FindBlocks(text);
        ASSERT_TRUE(whole) << whole.Why();
        // Size 1 parts every CR LF and the three bytes of the byte-order mark; the other sizes
        // move the cuts to other places in the lines.
        for (std::size_t size = 1; size <= 7; ++size) {
            // A finder carries its position and an unfinished line from one piece to the next, so
            // each size needs a fresh one.
            BlockFinder finder;
            for (std::size_t at = 0; at < text.size(); at += size)
                ASSERT_TRUE(finder.Feed(std::string_view(text).substr(at, size)));
            // Only Finish() can tell that no more bytes come, which matters for a last line
            // without a line end, as in the fourth text.
            const auto pieces = finder.Finish();
            ASSERT_TRUE(pieces) << pieces.Why();
            ASSERT_EQ(pieces->Blocks.size(), whole->Blocks.size()) << size;
            for (std::size_t i = 0; i < whole->Blocks.size(); ++i) {
                EXPECT_EQ(pieces->Blocks[i].Name, whole->Blocks[i].Name);
                EXPECT_EQ(pieces->Blocks[i].Start, whole->Blocks[i].Start);
                EXPECT_EQ(pieces->Blocks[i].End, whole->Blocks[i].End);
                EXPECT_EQ(pieces->Blocks[i].HeaderLine, whole->Blocks[i].HeaderLine);
            }
            EXPECT_EQ(pieces->FirstLineEnd, whole->FirstLineEnd) << size;
            EXPECT_EQ(pieces->EndsWithLineEnd, whole->EndsWithLineEnd) << size;
            EXPECT_EQ(pieces->Size, text.size());
        }
    }
}

TEST(BlockFinder, ANulByteIsRefusedWithItsLine)
{
    BlockFinder finder;
    EXPECT_TRUE(finder.Feed("10 A=1\r\n20 B"));
    // The s suffix keeps the bytes from the NUL on; as a plain C string the piece would end before
    // it and nothing would be refused.
    const auto fed = finder.Feed("=2\0\r\n30 C=3\r\n"s);
    ASSERT_FALSE(fed);
    EXPECT_EQ(fed.Why(), "a NUL byte, which no BASIC text holds");
    // Counted from the start of the text: the NUL is in the first line of its piece, but in the
    // second of the program.
    EXPECT_EQ(fed.Error().Line, 2u);
}

} // namespace
} // namespace divevavavozo
