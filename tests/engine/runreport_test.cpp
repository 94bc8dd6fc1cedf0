// What the run's report says of its blocks, for the window's table: every
// word of a block, carried ones included, and what it carries.
#include "engine/run.h"
#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"

#include <gtest/gtest.h>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::ElfWriter;

constexpr std::uint32_t Text = 0x9D000000;
constexpr std::uint32_t Rodata = 0x9D008100;

// f builds the address of .rodata (LUI, ADDIU, relocated) and returns; g
// only returns.
Bytes CarryingObject()
{
    ElfWriter writer;
    writer.Text(Text, {0x3C029D01, 0x24428100, 0x03E00008, 0x00000000, 0x03E00008, 0x00000000})
        .Section(".rodata", Rodata, Bytes(24, 7))
        .Function("f", Text)
        .Function("g", Text + 16)
        .Relocations(".text", {{Text, elf::R_MIPS_HI16, ".rodata"}, {Text + 4, elf::R_MIPS_LO16, ".rodata"}});
    return writer.Build();
}

TEST(RunReportBlocks, CountEveryWordAndNameWhatTravels)
{
    const auto join = testing::Convert(CarryingObject(), ConversionMode::Join);
    ASSERT_EQ(join.Report.Blocks.size(), 2u);
    const BlockSummary& f = join.Report.Blocks[0];
    EXPECT_EQ(f.Name, "f");
    // 4 words of code, the 6 of .rodata, one stub of 8 words and the word it runs.
    EXPECT_EQ(f.Words, 4u + 6u + 9u);
    EXPECT_EQ(f.Carries, std::vector<std::string>{".rodata (6 words)"});
    EXPECT_EQ(f.Stubs, 1u);
    const BlockSummary& g = join.Report.Blocks[1];
    EXPECT_EQ(g.Name, "g");
    EXPECT_EQ(g.Words, 2u);
    EXPECT_TRUE(g.Carries.empty());
    EXPECT_EQ(g.Stubs, 0u);

    const auto merge = testing::Convert(CarryingObject(), ConversionMode::Merge, "lcd");
    ASSERT_EQ(merge.Report.Blocks.size(), 1u);
    EXPECT_EQ(merge.Report.Blocks[0].Name, "lcd");
    EXPECT_EQ(merge.Report.Blocks[0].Words, 6u + 6u + 9u);
}

TEST(RunReportBlocks, NoneForARefusedSource)
{
    const auto refused = testing::Convert(Bytes{0x7F, 'E', 'L', 'F'}, ConversionMode::Join);
    EXPECT_EQ(refused.Report.Outcome, RunOutcome::SourceFailed);
    EXPECT_TRUE(refused.Report.Blocks.empty());
}

} // namespace
} // namespace divevavavozo
