// What --list-functions prints and --check concludes from the verdicts.

#include "cli/functionreport.h"

#include <gtest/gtest.h>

namespace divevavavozo::cli {
namespace {

// Checks report text built from hand-written verdicts and block summaries, so no object is read
// and no program is started. FunctionLine turns one of the shared verdicts into a listing line,
// CheckVerdicts turns a list of them into a pass or a failure with its message, and BlockLine has
// its own table of summaries. Texts are compared whole, so a change of wording, spacing or
// separator fails here.
const FunctionVerdict Runs{.Name = "lcd_pos", .Address = Word(0x9D000000), .Size = 68};
// The addresses follow on: lcd_pos takes 68 bytes (0x44) from 9D000000, so lcd_put starts at
// 9D000044, and its 80 bytes (0x50) end at 9D000094, where lcd_line starts.
const FunctionVerdict Stuck{.Name = "lcd_put",
                            .Address = Word(0x9D000044),
                            .Size = 80,
                            .Runs = false,
                            .Reasons = {"it calls lcd_pos in another block"}};
const FunctionVerdict Lost{.Name = "lcd_line",
                           .Address = Word(0x9D000094),
                           .Size = 0,
                           .Runs = false,
                           .Reasons = {"reason one", "reason two"}};
// A block with the function's own name is left out of the line; Helper below, in the block
// lcd_line, gets it in brackets.
const FunctionVerdict OwnBlock{.Name = "lcd_pos", .Address = Word(0x9D000000), .Size = 68, .Block = "lcd_pos"};
const FunctionVerdict Helper{
    .Name = "cell", .Address = Word(0x9D0000F8), .Size = 60, .Listed = false, .Block = "lcd_line"};
const FunctionVerdict StuckHelper{.Name = "cell",
                                  .Address = Word(0x9D0000F8),
                                  .Size = 60,
                                  .Runs = false,
                                  .Listed = false,
                                  .Reasons = {"reason"},
                                  .Block = "lcd_line"};

struct LineCase {
    const char* Name;
    FunctionVerdict Verdict;
    const char* Line;
};

class FunctionLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FunctionLineTest, GivesAddressSizeNameAndVerdict)
{
    EXPECT_EQ(FunctionLine(GetParam().Verdict), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, FunctionLineTest,
    ::testing::Values(LineCase{"Runs", Runs, "9D000000 68 lcd_pos runs"},
                      LineCase{"OneReason", Stuck,
                               "9D000044 80 lcd_put does not run: it calls lcd_pos in another block"},
                      LineCase{"Reasons", Lost, "9D000094 0 lcd_line does not run: reason one; reason two"},
                      LineCase{"InItsOwnBlock", OwnBlock, "9D000000 68 lcd_pos runs"},
                      LineCase{"InAnotherBlock", Helper, "9D0000F8 60 cell runs (in the block lcd_line)"},
                      LineCase{"InAnotherBlockAndStuck", StuckHelper,
                               "9D0000F8 60 cell does not run: reason (in the block lcd_line)"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct BlockCase {
    const char* Name;
    // Filled by position in the table: name, size in words, the carried entries as ready text, and
    // the number of stubs.
    BlockSummary Block;
    const char* Line;
};

class BlockLineTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockLineTest, GivesNameWordsAndWhatItCarries)
{
    EXPECT_EQ(BlockLine(GetParam().Block), GetParam().Line);
}

// The colon appears only when something follows it, stubs come after the carried entries, and a
// single stub is written without the plural "s".
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockLineTest,
    ::testing::Values(BlockCase{"OwnCodeOnly", {"lcd_pos", 32, {}, 0}, "block lcd_pos 32 words"},
                      BlockCase{"Carries", {"lcd_line", 76, {"lcd_put (12 words)", "clamp (8 words)"}, 0},
                                "block lcd_line 76 words: carries lcd_put (12 words), clamp (8 words)"},
                      BlockCase{"CarriesAndStubs", {"square", 21, {"squares (4 words)"}, 2},
                                "block square 21 words: carries squares (4 words), 2 stubs"},
                      BlockCase{"StubsOnly", {"f", 20, {}, 1}, "block f 20 words: 1 stub"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckVerdicts, PassesWhenEveryFunctionRuns)
{
    EXPECT_TRUE(CheckVerdicts({Runs, Runs}));
    // With no verdicts nothing is stuck, so an empty list passes.
    EXPECT_TRUE(CheckVerdicts({}));
}

TEST(CheckVerdicts, NamesTheFunctionsThatCannotRun)
{
    const auto one = CheckVerdicts({Runs, Stuck});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.Why(), "1 function cannot run where its block is loaded: lcd_put");
    // Names keep the order of the list, with the running function between them skipped; the count
    // also changes "its block is" to "their blocks are".
    const auto two = CheckVerdicts({Stuck, Runs, Lost});
    ASSERT_FALSE(two);
    EXPECT_EQ(two.Why(), "2 functions cannot run where their blocks are loaded: lcd_put, lcd_line");
}

TEST(CheckVerdicts, SaysTheOneBlockOfAMergedText)
{
    // The same verdicts as above, so only the mode can account for "the block is" in place of
    // "their blocks are".
    const auto two = CheckVerdicts({Stuck, Runs, Lost}, ConversionMode::Merge);
    ASSERT_FALSE(two);
    EXPECT_EQ(two.Why(), "2 functions cannot run where the block is loaded: lcd_put, lcd_line");
}

} // namespace
} // namespace divevavavozo::cli
