// The printer from views alone: no object, no instruction set.

#include "engine/text/linenames.h"
#include "engine/text/textformat.h"
#include "engine/text/textruns.h"
#include "engine/text/wordwriter.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace divevavavozo {
namespace {

using testing::RecordingClipboard;
using testing::RecordingListing;

// Ten words of code, 0x11111111 times their index, little-endian.
constexpr std::array<std::uint8_t, 40> Code = [] {
    std::array<std::uint8_t, 40> bytes{};
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<std::uint8_t>((0x11111111u * i) >> (8 * b));
    return bytes;
}();

class ListedViews final : public BlockViews {
public:
    explicit ListedViews(std::vector<BlockView> views) : views_(std::move(views)) {}
    std::size_t Count() const override { return views_.size(); }
    BlockView View(std::size_t block) const override { return views_[block]; }

private:
    std::vector<BlockView> views_;
};

std::string Printed(const BlockViews& views, RecordingListing& listing)
{
    RecordingClipboard sink;
    OutputText output(sink);
    WriteBlocks(views, listing, output);
    output.Finish();
    sink.Finish();
    return *sink.Text;
}

TEST(WordWriter, PrintsTheCodeWithItsPatchesThenWhatTravels)
{
    const std::array<WordPatch, 2> patches{{{100 + 1, Word(0x04110005)}, {100 + 9, Word(0x10000001)}}};
    const std::array<Word, 2> appended{Word(0xCAFEF00D), Word(0x0000ABCD)};
    BlockView view;
    view.Name = "lcd_line";
    view.Offset = Word(2);
    view.Code = Code;
    view.CodeStart = 100;
    view.Patches = patches;
    view.Appended = appended;
    RecordingListing listing;
    EXPECT_EQ(Printed(ListedViews({view}), listing),
              "\r\nCFunction lcd_line"
              "\r\n    00000002"
              "\r\n    00000000 04110005 22222222 33333333 44444444 55555555 66666666 77777777 "
              "\r\n    88888888 10000001 CAFEF00D 0000ABCD "
              "\r\nEnd CFunction\r\n");
    EXPECT_EQ(listing.Lines,
              (std::vector<std::string>{"CFunction lcd_line", "    00000002",
                                        "    00000000 04110005 22222222 33333333 44444444 55555555 66666666 77777777 ",
                                        "    88888888 10000001 CAFEF00D 0000ABCD ", "End CFunction"}));
}

TEST(WordWriter, StartsALineAtEachMarkAndNamesTheCommentedOnes)
{
    const BlockViewMark marks[] = {{0, false, "main"}, {1, true, "put"}, {3, true, "pos"}, {4, false, "tail"}};
    BlockView merged;
    merged.Name = "lcd";
    merged.Code = std::span(Code).first(16);
    merged.Marks = marks;
    BlockView second;
    second.Name = "next";
    second.Offset = Word(0);
    second.Code = std::span(Code).subspan(36);
    RecordingListing listing;
    EXPECT_EQ(Printed(ListedViews({merged, second}), listing),
              "\r\nCFunction lcd"
              "\r\n    00000000"
              "\r\n    00000000 "
              "\r\n    'put"
              "\r\n    11111111 22222222 "
              "\r\n    'pos"
              "\r\n    33333333 "
              "\r\nEnd CFunction"
              "\r\n'"
              "\r\nCFunction next"
              "\r\n    00000000"
              "\r\n    99999999 "
              "\r\nEnd CFunction\r\n");
}

// The text as a sink sees it: the bytes, each block's start and end, and
// whether each was told in time (a start before the piece that holds it, an
// end before any piece after it) and each piece ended a line.
class TellingSink final : public TextSink {
public:
    void Take(std::string_view piece) override
    {
        if (piece.empty() || piece.back() == '\r')
            Faults.push_back("a piece ends inside a line end at " + std::to_string(Text.size()));
        Text += piece;
    }
    void BlockStarts(std::size_t index, std::uint64_t at) override { Tell("starts", index, at); }
    void BlockEnds(std::size_t index, std::uint64_t at) override { Tell("ends", index, at); }

    std::string Text;
    std::vector<std::string> Told;
    std::vector<std::string> Faults;

private:
    void Tell(const std::string& what, std::size_t index, std::uint64_t at)
    {
        Told.push_back(std::to_string(index) + " " + what + " at " + std::to_string(at));
        if (at < Text.size())
            Faults.push_back(Told.back() + ", told after its piece");
    }
};

// Blocks of every shape the printer knows: marks with and without comments,
// patches, words that travel, no code at all, and a name longer than a
// line's room.
std::vector<BlockView> ManyShapes(std::size_t count)
{
    static const std::array<WordPatch, 2> patches{{{100 + 2, Word(0x04110005)}, {100 + 7, Word(0x10000001)}}};
    static const std::array<Word, 3> appended{Word(0xCAFEF00D), Word(0x0000ABCD), Word(0x12345678)};
    static const std::string longName(5000, 'n');
    static const BlockViewMark marks[] = {{1, true, "inner"}, {3, false, "quiet"}};
    std::vector<BlockView> views(count);
    for (std::size_t i = 0; i < count; ++i) {
        BlockView& view = views[i];
        view.Name = i % 97 == 13 ? std::string_view(longName) : std::string_view("block");
        view.Offset = Word(static_cast<std::uint32_t>(i));
        view.Code = std::span(Code).first(4 * (i % 11));
        view.CodeStart = 100;
        if (i % 3 == 0)
            view.Patches = std::span(patches).first(view.CodeWords() > 7 ? 2 : view.CodeWords() > 2 ? 1 : 0);
        if (i % 4 == 1)
            view.Appended = appended;
        if (i % 5 == 2 && view.CodeWords() > 3)
            view.Marks = marks;
    }
    return views;
}

// The stamp and "'" lines before the blocks, so that the offsets do not
// start at nought.
constexpr std::string_view Opening = "'  File x.bas  written 05-Mar-2015  14:07:09\r\n'";

TellingSink OnOneThread(const BlockViews& views)
{
    TellingSink sink;
    OutputText output(sink);
    output.Append(Opening);
    RecordingListing listing;
    WriteBlocks(views, listing, output);
    output.Finish();
    return sink;
}

struct RunCase {
    const char* Name;
    std::size_t Blocks;
    TextRunShape Shape;
};

class TextInRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(TextInRuns, GivesTheBytesAndOffsetsOfOneThread)
{
    const RunCase& run = GetParam();
    const ListedViews views(ManyShapes(run.Blocks));
    const TellingSink alone = OnOneThread(views);
    ASSERT_TRUE(alone.Faults.empty());

    TellingSink sink;
    OutputText output(sink, run.Shape.PieceSize);
    output.Append(Opening);
    WriteBlocksInRuns(views, output, run.Shape);
    output.Append(LineBreak);
    output.Finish();
    EXPECT_EQ(sink.Text, alone.Text);
    EXPECT_EQ(sink.Told, alone.Told);
    EXPECT_EQ(sink.Faults, std::vector<std::string>{});
}

// Runs of one block and of several, pieces smaller than a line and larger
// than a run, runs that must wait for their turn (a window of one, one piece
// held), more threads than runs.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TextInRuns,
    ::testing::Values(
        RunCase{"OneBlockARun", 300, {.Threads = 3, .RunBytes = 1, .FirstRunBlocks = 1, .PieceSize = 16}},
        RunCase{"RunsSizedByTheFirst", 500, {.Threads = 4, .RunBytes = 2000, .FirstRunBlocks = 7, .PieceSize = 300}},
        RunCase{"EachRunWaitsItsTurn",
                400,
                {.Threads = 5, .RunBytes = 3000, .FirstRunBlocks = 3, .PieceSize = 64, .Window = 1, .HeldPieces = 0}},
        RunCase{"PiecesLargerThanTheText", 200, {.Threads = 2, .RunBytes = 500, .FirstRunBlocks = 2}},
        RunCase{"MoreThreadsThanBlocks", 3, {.Threads = 8, .FirstRunBlocks = 1, .PieceSize = 32}},
        RunCase{"OneBlock", 1, {.Threads = 2, .PieceSize = 32}}),
    [](const auto& info) { return info.param.Name; });

// Fails at one block, as a view that cannot be made would.
class FailingViews final : public BlockViews {
public:
    FailingViews(std::vector<BlockView> views, std::size_t failing) : views_(std::move(views)), failing_(failing) {}
    std::size_t Count() const override { return views_.size(); }
    BlockView View(std::size_t block) const override
    {
        if (block == failing_)
            throw std::runtime_error("no view of block " + std::to_string(block));
        return views_[block];
    }

private:
    std::vector<BlockView> views_;
    std::size_t failing_;
};

TEST(TextInRuns, AFailedRunIsThrownAfterTheTextBeforeIt)
{
    const TextRunShape shape{.Threads = 3, .RunBytes = 200, .FirstRunBlocks = 2, .PieceSize = 64, .Window = 2};
    for (const std::size_t failing : {std::size_t{0}, std::size_t{57}, std::size_t{299}}) {
        SCOPED_TRACE(failing);
        const FailingViews views(ManyShapes(300), failing);
        TellingSink sink;
        OutputText output(sink, shape.PieceSize);
        output.Append(Opening);
        EXPECT_THROW(
            {
                try {
                    WriteBlocksInRuns(views, output, shape);
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(e.what(), "no view of block " + std::to_string(failing));
                    throw;
                }
            },
            std::runtime_error);
        output.Finish();
        // At most the text of the blocks before the failed one went on.
        auto before = ManyShapes(300);
        before.resize(failing);
        const TellingSink whole = OnOneThread(ListedViews(before));
        EXPECT_TRUE(whole.Text.starts_with(sink.Text));
        EXPECT_LE(sink.Told.size(), whole.Told.size());
    }
}

// Counts how far ahead of the text handed on the views are asked for.
class AheadViews final : public BlockViews {
public:
    explicit AheadViews(std::vector<BlockView> views) : views_(std::move(views)) {}
    std::size_t Count() const override { return views_.size(); }
    BlockView View(std::size_t block) const override
    {
        const std::size_t ahead = block - HandedOn.load();
        std::size_t most = MostAhead.load();
        while (ahead > most && !MostAhead.compare_exchange_weak(most, ahead)) {
        }
        return views_[block];
    }

    mutable std::atomic<std::size_t> HandedOn{0};
    mutable std::atomic<std::size_t> MostAhead{0};

private:
    std::vector<BlockView> views_;
};

// Slow to take the text, so that the printers would run far ahead unbounded.
class SlowSink final : public TextSink {
public:
    explicit SlowSink(const AheadViews& views) : views_(views) {}
    void Take(std::string_view) override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
    void BlockEnds(std::size_t index, std::uint64_t) override { views_.HandedOn = index + 1; }

private:
    const AheadViews& views_;
};

TEST(TextInRuns, PrintsNoFurtherAheadThanItsWindow)
{
    // Runs of at most four blocks, each its own piece, two runs at a time.
    const TextRunShape shape{.Threads = 4, .RunBytes = 1, .FirstRunBlocks = 4, .PieceSize = 64, .Window = 2};
    const AheadViews views(ManyShapes(400));
    SlowSink sink(views);
    OutputText output(sink, shape.PieceSize);
    WriteBlocksInRuns(views, output, shape);
    EXPECT_LE(views.MostAhead.load(), shape.Window * shape.FirstRunBlocks);
    EXPECT_EQ(views.HandedOn.load(), 400u);
}

TEST(TextInRuns, WhereTheListingGoesNowhereTheTextIsTheListedOne)
{
    // Enough blocks for several threads, where the machine has them.
    const ListedViews views(ManyShapes(3 * BlocksWorthAThread));
    const TellingSink listed = OnOneThread(views);
    TellingSink sink;
    OutputText output(sink);
    output.Append(Opening);
    testing::DroppingListing listing;
    WriteBlocks(views, listing, output);
    output.Finish();
    EXPECT_EQ(sink.Text, listed.Text);
    EXPECT_EQ(sink.Told, listed.Told);
}

// A merged block marks every function, and its names are looked at on
// several threads: the name told is the first that breaks its line, in the
// block's order, wherever the shares end (the two threads of 40,000 marks
// part at 20,000), and an uncommented mark's name is no line of its own.
TEST(LineNames, TheFirstBrokenNameOfAManyMarkedBlockIsTold)
{
    struct Case {
        std::vector<std::size_t> Broken;
        const char* Told; // nullptr: all is well
    };
    const Case cases[] = {
        {{19999, 20001, 35000}, "f19999"},
        {{20001, 35000}, "f20001"},
        {{39999}, "f39999"},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names(40000);
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = "f" + std::to_string(i);
        names[20000] = "uncommented\nname";
        for (const auto broken : c.Broken)
            names[broken] += "\t";
        std::vector<BlockViewMark> marks;
        for (std::size_t i = 0; i < names.size(); ++i)
            marks.push_back({0, i != 20000, names[i]});
        BlockView merged;
        merged.Name = "demo";
        merged.Code = Code;
        merged.Marks = marks;
        const auto fine = CheckNamesKeepToTheirLines(ListedViews({merged}), "demo", false);
        if (!c.Told) {
            EXPECT_TRUE(fine);
            continue;
        }
        ASSERT_FALSE(fine);
        EXPECT_EQ(fine.Why(), "the function name \"" + std::string(c.Told) +
                                  "\\t\" holds a control character, which would break its line of the BASIC "
                                  "text; nothing was written");
    }
}

// A Join of many functions has as many blocks, looked at apart: the first
// broken one in the text's order is told, whatever comes after it.
TEST(LineNames, TheFirstBrokenNameOfManyBlocksIsTold)
{
    struct Case {
        std::vector<std::size_t> BrokenBlocks; // a tab in the block's name
        std::vector<std::size_t> BrokenMarks;  // a tab in its function's name
        std::size_t Blank;                     // a blank in the block's name, or none at 20000
        bool ForUpdate;
        const char* Told; // nullptr: all is well
    };
    const Case cases[] = {
        {{15000}, {3000, 17000}, 20000, false,
         "the function name \"f3000\\t\" holds a control character, which would break its line of the BASIC text; "
         "nothing was written"},
        {{19999}, {}, 20000, false,
         "the block name \"b19999\\t\" holds a control character, which would break its line of the BASIC text; "
         "nothing was written"},
        {{19500}, {}, 11000, true,
         "the block name \"b11000 \" holds a blank, where the update would end the name, and add the block again "
         "on every update instead of replacing it; give it a name without blanks and ' (-n for a merged block); "
         "nothing was written"},
        {{}, {}, 11000, false, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> blockNames(20000);
        std::vector<std::string> markNames(blockNames.size());
        for (std::size_t i = 0; i < blockNames.size(); ++i) {
            blockNames[i] = "b" + std::to_string(i);
            markNames[i] = "f" + std::to_string(i);
        }
        for (const auto broken : c.BrokenBlocks)
            blockNames[broken] += "\t";
        for (const auto broken : c.BrokenMarks)
            markNames[broken] += "\t";
        if (c.Blank < blockNames.size())
            blockNames[c.Blank] += " ";
        std::vector<BlockViewMark> marks(blockNames.size());
        std::vector<BlockView> blocks(blockNames.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            marks[i] = {0, true, markNames[i]};
            blocks[i].Name = blockNames[i];
            blocks[i].Code = Code;
            blocks[i].Marks = std::span(marks).subspan(i, 1);
        }
        const auto fine = CheckNamesKeepToTheirLines(ListedViews(std::move(blocks)), "demo", c.ForUpdate);
        if (!c.Told) {
            EXPECT_TRUE(fine);
            continue;
        }
        ASSERT_FALSE(fine);
        EXPECT_EQ(fine.Why(), c.Told);
    }
}

} // namespace
} // namespace divevavavozo
