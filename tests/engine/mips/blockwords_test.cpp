// The calls of a large text are found in stretches on several threads; a
// merged block is cut up too, and its patches must come out whole and in
// word order. The blocks' copies are planned on threads too, and must take
// the run's bound in the blocks' order.

#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/callrewrite.h"
#include "tests/support/elfwriter.h"
#include "tests/support/mipswords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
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
    // Past two stretches' edges and spread over many stretches; in Join one
    // function (f19, 110,000 words) is cut up among the whole ones.
    constexpr std::uint64_t Words = 700'000;
    std::vector<std::uint32_t> words(Words, 0);
    std::vector<std::uint64_t> calls{65'535, 65'536, 65'537, 131'071, 131'072, 255'535, 255'536, 255'537, Words - 1};
    for (std::uint64_t w = 5; w < Words; w += 997)
        calls.push_back(w);
    std::sort(calls.begin(), calls.end());
    for (const auto w : calls)
        words[w] = CallTo(Text + 4 * static_cast<std::uint32_t>((w * 31) % 200'000));
    testing::ElfWriter writer;
    writer.Text(Text, words);
    for (std::uint32_t f = 0; f < 70; ++f) {
        if (f < 20 || f >= 30)
            writer.Function("f" + std::to_string(f), Text + 4 * 10'000 * f);
    }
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

// Functions each reading a section that travels with its block: the even
// ones a large one, the odd ones a small one. Enough of them for several
// threads.
constexpr std::uint32_t BoundFunctions = 4100;

std::vector<std::uint8_t> ObjectReadingData()
{
    using namespace testing::mips;
    constexpr std::uint32_t Large = 0x9D040000;
    constexpr std::uint32_t Small = 0x9D041000;
    std::vector<std::uint32_t> code;
    std::vector<testing::ElfRelocation> relocations;
    testing::ElfWriter writer;
    for (std::uint32_t f = 0; f < BoundFunctions; ++f) {
        const std::uint32_t data = f % 2 == 0 ? Large : Small;
        const std::string section = f % 2 == 0 ? ".large" : ".small";
        code.insert(code.end(), {Lui(V0, data >> 16), Addiu(V0, V0, data & 0xFFFF), JrRa, Lbu(V0, V0)});
        relocations.push_back({Text + 16 * f, elf::R_MIPS_HI16, section});
        relocations.push_back({Text + 16 * f + 4, elf::R_MIPS_LO16, section});
        writer.Function("f" + std::to_string(f), Text + 16 * f);
    }
    writer.Text(Text, code)
        .Section(".large", Large, std::vector<std::uint8_t>(64, 7))
        .Section(".small", Small, std::vector<std::uint8_t>(4, 9));
    writer.Relocations(".text", relocations);
    return writer.Build();
}

// Functions each calling a function that travels with its block: the even
// ones a large one, the odd ones a small one.
std::vector<std::uint8_t> ObjectCalling()
{
    using namespace testing::mips;
    const std::uint32_t large = Text + 16 * BoundFunctions;
    const std::uint32_t small = large + 4 * 20;
    std::vector<std::uint32_t> code;
    testing::ElfWriter writer;
    for (std::uint32_t f = 0; f < BoundFunctions; ++f) {
        code.insert(code.end(), {CallTo(f % 2 == 0 ? large : small), Nop, JrRa, Nop});
        writer.Function("f" + std::to_string(f), Text + 16 * f);
    }
    code.insert(code.end(), {JrRa, Nop});
    code.resize(code.size() + 18, Nop);
    code.insert(code.end(), {JrRa, Nop});
    writer.Function("large", large).Function("small", small);
    return writer.Text(Text, code).Build();
}

std::size_t CarriedWords(const BlockChanges& block)
{
    std::size_t words = 0;
    for (const auto& function : block.Functions)
        words += function.Words.End - function.Words.First;
    for (const auto& section : block.Carried)
        words += section.Words;
    return words;
}

struct BoundCase {
    const char* Name;
    std::vector<std::uint8_t> (*Object)();
    std::size_t Bound;
    bool SmallAfterLargeRefused; // the bound runs out where a small copy still fits after a large one
};

void PrintTo(const BoundCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BoundOfTheRun : public ::testing::TestWithParam<BoundCase> {};

// Without a bound that it meets, each block gets its copies and stubs; with
// one, a block keeps exactly those while its copies and what the blocks
// before it took stay within the bound, and otherwise carries nothing.
TEST_P(BoundOfTheRun, IsTakenInTheBlocksOrder)
{
    const auto bytes = GetParam().Object();
    const auto scan = ScanElf(bytes, "obj.elf");
    ASSERT_TRUE(scan.Result);
    const BlockPlan plan = MakeBlockPlan(*scan.Result, ConversionMode::Join, "demo");
    const auto whole = RewriteBlocks(bytes, *scan.Result, plan, ConversionMode::Join);
    const auto bounded = RewriteBlocks(bytes, *scan.Result, plan, ConversionMode::Join, GetParam().Bound);
    ASSERT_GE(whole.size(), BoundFunctions);
    ASSERT_EQ(bounded.size(), whole.size());
    std::size_t left = GetParam().Bound;
    std::size_t refused = 0;
    std::size_t smallestRefused = SIZE_MAX;
    bool smallAfterLargeRefused = false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const BlockChanges& full = whole[i].Changes();
        const BlockChanges& block = bounded[i].Changes();
        const std::size_t words = CarriedWords(full);
        ASSERT_EQ(words > 0, i < BoundFunctions) << i;
        if (words <= left) {
            EXPECT_TRUE(block.Appended == full.Appended) << i;
            EXPECT_TRUE(block.Patches == full.Patches) << i;
            EXPECT_EQ(CarriedWords(block), words) << i;
            smallAfterLargeRefused = smallAfterLargeRefused || (words > 0 && words < smallestRefused && refused > 0);
            left -= std::min(left, full.Appended.size());
        } else {
            ++refused;
            smallestRefused = std::min(smallestRefused, words);
            EXPECT_TRUE(block.Appended.empty()) << i;
            EXPECT_EQ(CarriedWords(block), 0u) << i;
            for (const auto& lui : block.Luis)
                EXPECT_NE(lui.Why.find("would pass their bound"), std::string::npos) << lui.Why;
        }
    }
    EXPECT_EQ(refused == 0, GetParam().Bound == CarriedWordsLimit);
    EXPECT_EQ(smallAfterLargeRefused, GetParam().SmallAfterLargeRefused);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundOfTheRun,
    ::testing::Values(BoundCase{"DataNone", ObjectReadingData, 0, false},
                      BoundCase{"DataOneLargeCopy", ObjectReadingData, 16, false},
                      BoundCase{"DataSpentInTheSecondShare", ObjectReadingData, 30'000, true},
                      BoundCase{"DataSpentNearTheEnd", ObjectReadingData, 60'000, true},
                      BoundCase{"DataNeverMet", ObjectReadingData, CarriedWordsLimit, false},
                      BoundCase{"CallsNone", ObjectCalling, 0, false},
                      BoundCase{"CallsSpentInTheFirstShare", ObjectCalling, 9'000, true},
                      BoundCase{"CallsSpentNearTheEnd", ObjectCalling, 45'000, true},
                      BoundCase{"CallsNeverMet", ObjectCalling, CarriedWordsLimit, false}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
