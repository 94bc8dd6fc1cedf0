/*
 * Checks how the words of a text are shared out among blocks. ScanOf makes a scan by hand, without
 * an object file, MakeBlockPlan turns it into a plan, and Describe writes that plan as one line to
 * compare. Join gives functions blocks of their own and leaves main's words out, while Merge puts
 * the words into one block and marks where the functions start. The later tests look blocks up by
 * word and check names and order in a plan of many functions.
 */
#include "engine/mips/blockplan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

constexpr std::uint32_t Text = 0x9D000000;

struct Listed {
    std::string Name;
    std::uint32_t Address;
};

// Functions stay in the order given, sorted or not, and the size is in bytes, four for each word.
// MainAddress is set only when a function is called "main", so a list without one stands for an
// object that has no main.
ElfScanResult ScanOf(std::uint32_t words, const std::vector<Listed>& functions)
{
    ElfScanResult scan;
    scan.TextAddress = Word(Text);
    scan.TextSize = 4 * words;
    for (const auto& function : functions) {
        scan.Functions.push_back({Word(function.Address), function.Name});
        if (function.Name == "main")
            scan.MainAddress = Word(function.Address);
    }
    return scan;
}

// A block as "name offset [first,end) marks", a mark as "word" or "'word"
// when it is commented, so that a whole plan reads as one line.
std::string Describe(const BlockPlan& plan)
{
    std::string text;
    for (const auto& block : plan.Blocks) {
        // Ranges are half open: [0,5) holds the words 0 to 4, and [0,0) none.
        text += std::string(block.Name) + " " + HexText(block.Offset) + " [" + std::to_string(block.Words.First) + "," +
                std::to_string(block.Words.End) + ")";
        for (const auto& mark : plan.MarksOf(block))
            text += std::string(" ") + (mark.Commented ? "'" : "") + std::to_string(block.Words.First + mark.Word);
        text += "; ";
    }
    for (const auto& range : plan.LeftOut)
        text += "out [" + std::to_string(range.First) + "," + std::to_string(range.End) + "); ";
    return text;
}

struct PlanCase {
    const char* Name;
    ConversionMode Mode;
    std::uint32_t Words;
    std::vector<Listed> Functions;
    const char* Plan;
    // Only the number of warnings is compared, not their texts.
    std::size_t Warnings;
};

void PrintTo(const PlanCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, GivesEachBlockItsWords)
{
    const auto& c = GetParam();
    const ElfScanResult scan = ScanOf(c.Words, c.Functions);
    const BlockPlan plan = MakeBlockPlan(scan, c.Mode, "demo");
    EXPECT_EQ(Describe(plan), c.Plan);
    EXPECT_EQ(plan.Warnings.size(), c.Warnings);
}

constexpr auto Join = ConversionMode::Join;
constexpr auto Merge = ConversionMode::Merge;

// In the first case main is at byte 20, word 5, and bar at byte 32, word 8, so foo ends at 5 and
// the words 5 to 7 are left out. Words before the first function go to its block, whose offset
// then tells where the function starts: foo at byte 12 gives offset 3. In Merge the offset is
// main's word, or 0 without a main. Of two functions at one address the first gets an empty block
// in Join, and in Merge both get a mark.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanTest,
    ::testing::Values(
        PlanCase{"JoinLeavesOutMain", Join, 12, {{"foo", Text}, {"main", Text + 20}, {"bar", Text + 32}},
                 "foo 00000000 [0,5); bar 00000000 [8,12); out [5,8); ", 0},
        PlanCase{"JoinLeadingWordsOpenTheFirstBlock", Join, 9, {{"foo", Text + 12}, {"main", Text + 24}},
                 "foo 00000003 [0,6) 3; out [6,9); ", 1},
        PlanCase{"JoinLeadingWordsGoWithMainFirst", Join, 9, {{"main", Text + 8}, {"foo", Text + 16}},
                 "foo 00000000 [4,9); out [0,4); ", 1},
        PlanCase{"JoinTwoRowsAtOneAddress", Join, 4, {{"a", Text}, {"b", Text}},
                 "a 00000000 [0,0); b 00000000 [0,4); ", 0},
        PlanCase{"JoinOddAddressStaysWithTheFunctionBefore", Join, 4, {{"foo", Text}, {"odd", Text + 6}},
                 "foo 00000000 [0,4); ", 1},
        PlanCase{"JoinOnlyMainWritesNoBlock", Join, 4, {{"main", Text}}, "out [0,4); ", 1},
        PlanCase{"JoinNoFunctionsLeavesEverythingOut", Join, 4, {}, "out [0,4); ", 1},
        PlanCase{"MergeMarksEveryFunction", Merge, 12, {{"foo", Text}, {"main", Text + 20}, {"bar", Text + 32}},
                 "demo 00000005 [0,12) '0 '5 '8; ", 0},
        PlanCase{"MergeLeadingWordsOpenTheBlock", Merge, 9, {{"foo", Text + 12}, {"main", Text + 24}},
                 "demo 00000006 [0,9) '3 '6; ", 0},
        PlanCase{"MergeTwoRowsAtOneAddress", Merge, 4, {{"a", Text}, {"b", Text}}, "demo 00000000 [0,4) '0 '0; ", 0},
        PlanCase{"MergeOddAddressGetsNoMark", Merge, 4, {{"foo", Text}, {"odd", Text + 6}},
                 "demo 00000000 [0,4) '0; ", 1},
        PlanCase{"MergeOfNoWordsWritesNoBlock", Merge, 0, {{"foo", Text}}, "", 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BlockPlan, FindsTheBlockHoldingAWord)
{
    const ElfScanResult scan = ScanOf(12, {{"foo", Text}, {"main", Text + 20}, {"bar", Text + 32}});
    const BlockPlan plan = MakeBlockPlan(scan, Join, "demo");
    ASSERT_EQ(plan.Blocks.size(), 2u);
    // Compares addresses, so the answer must be the plan's own block and not a copy of it.
    EXPECT_EQ(plan.BlockHolding(0), &plan.Blocks[0]);
    EXPECT_EQ(plan.BlockHolding(4), &plan.Blocks[0]);
    EXPECT_EQ(plan.BlockHolding(5), nullptr) << "main's words are in no block";
    EXPECT_EQ(plan.BlockHolding(8), &plan.Blocks[1]);
    // Word 12 is the end of the text, one past bar's last word.
    EXPECT_EQ(plan.BlockHolding(12), nullptr);
}

// Enough blocks and marks for their names to be copied on several threads; the table
// lists the functions last first, as a linker's hash order lists them out
// of address order, and main among them.
TEST(BlockPlan, NamesEveryBlockAndMarkOfALargeObjectByItsFunction)
{
    // Each function is a single word long, so a function's number is also its word.
    constexpr std::uint32_t Functions = 70000;
    std::vector<Listed> listed;
    // The test comes before the decrement, so the unsigned counter runs from 69999 down to 0 and
    // stops there without wrapping.
    for (std::uint32_t i = Functions; i-- > 0;)
        listed.push_back({i == 777 ? "main" : "f" + std::to_string(i), Text + 4 * i});
    const ElfScanResult scan = ScanOf(Functions, listed);
    const BlockPlan plan = MakeBlockPlan(scan, Join, "demo");
    // One block fewer than functions, since main has none in Join.
    ASSERT_EQ(plan.Blocks.size(), Functions - 1);
    for (std::size_t b = 0; b < plan.Blocks.size(); ++b) {
        // Blocks come in address order with main missing, so from there on they lag by one: block
        // 776 is f776, block 777 is f778.
        const std::uint32_t function = b < 777 ? b : b + 1;
        ASSERT_EQ(plan.Blocks[b].Name, "f" + std::to_string(function)) << "block " << b;
        ASSERT_EQ(plan.Blocks[b].Words.First, function) << "block " << b;
    }
    // Merged, they are the block's marks, each named by its function too.
    const BlockPlan merged = MakeBlockPlan(scan, Merge, "demo");
    // Main does get a mark in Merge, so nothing shifts and mark m belongs to function m.
    ASSERT_EQ(merged.Marks.size(), Functions);
    for (std::uint32_t m = 0; m < Functions; ++m)
        ASSERT_EQ(merged.Marks[m].Name, m == 777 ? "main" : "f" + std::to_string(m)) << "mark " << m;
}

} // namespace
} // namespace divevavavozo
