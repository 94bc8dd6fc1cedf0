// The calls of a large text are found in stretches on several threads; a
// merged block is cut up too, and its patches must come out whole and in
// word order.

#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/callrewrite.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <vector>

namespace divevavavozo {
namespace {

constexpr std::uint32_t Text = 0x9D000000;

std::uint32_t CallTo(std::uint32_t target)
{
    return 0x0C000000u | ((target & 0x0FFFFFFFu) >> 2);
}

class ManyStretches : public ::testing::TestWithParam<ConversionMode> {};

TEST_P(ManyStretches, EveryCallIsPatchedOnceInWordOrder)
{
    // Past two stretches' edges and spread over many stretches.
    constexpr std::uint64_t Words = 700'000;
    std::vector<std::uint32_t> words(Words, 0);
    std::vector<std::uint64_t> calls{65'535, 65'536, 65'537, 131'071, 131'072, Words - 1};
    for (std::uint64_t w = 5; w < Words; w += 997)
        calls.push_back(w);
    std::sort(calls.begin(), calls.end());
    for (const auto w : calls)
        words[w] = CallTo(Text + 4 * static_cast<std::uint32_t>((w * 31) % 200'000));
    testing::ElfWriter writer;
    writer.Text(Text, words);
    for (std::uint32_t f = 0; f < 70; ++f)
        writer.Function("f" + std::to_string(f), Text + 4 * 10'000 * f);
    const auto bytes = writer.Build();
    const auto scan = ScanElf(bytes, "obj.elf");
    ASSERT_TRUE(scan.Result);
    const BlockPlan plan = MakeBlockPlan(*scan.Result, GetParam(), "demo");
    const auto blocks = RewriteBlocks(bytes, *scan.Result, plan, GetParam());

    // In Join a call aimed at a function its block carries has its own
    // value; the others keep the branch to the link address's distance.
    std::vector<std::uint64_t> reaimed;
    std::vector<WordPatch> patched;
    for (const auto& words : blocks) {
        const BlockChanges& block = words.Changes();
        reaimed.insert(reaimed.end(), block.Reaimed.begin(), block.Reaimed.end());
        for (const auto& patch : block.Patches) {
            if (!std::binary_search(block.Reaimed.begin(), block.Reaimed.end(), patch.Word))
                patched.push_back(patch);
        }
    }
    EXPECT_EQ(reaimed.empty(), GetParam() == ConversionMode::Merge);
    std::vector<WordPatch> expected;
    for (const auto w : calls) {
        const Word at(Text + 4 * static_cast<std::uint32_t>(w));
        if (plan.BlockHolding(w) && !std::binary_search(reaimed.begin(), reaimed.end(), w))
            expected.push_back({w, RelativeCallWord(at, CallTarget(Word(words[w]), Word(Text)))});
    }
    ASSERT_GT(expected.size(), 300u);
    EXPECT_TRUE(patched == expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ManyStretches, ::testing::Values(ConversionMode::Join, ConversionMode::Merge),
                         [](const auto& info) { return info.param == ConversionMode::Join ? "Join" : "Merge"; });

} // namespace
} // namespace divevavavozo
