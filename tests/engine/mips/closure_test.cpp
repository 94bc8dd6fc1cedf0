// A Join block is a closure: it carries a copy of every function it calls,
// jumps to or takes the address of, and of theirs in turn, each once, and
// every call lands on the copy. Each case is an object of small functions
// written word by word, each word of a function its own, so that a call's
// target can be told by its word.

#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/instructionuse.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

using testing::ElfRelocation;
using testing::ElfWriter;

constexpr std::uint32_t Text = 0x9D000000;
constexpr std::uint32_t Nop = 0;
constexpr std::uint32_t Return = 0x03E00008;

// A function's code: a mark word that names it, calls, then a return.
struct Function {
    std::string Name;
    std::vector<std::string> Calls = {}; // JAL
    std::string TailJump = {};           // J, last
    std::string TakesAddressOf = {};     // LUI and ADDIU of $a0, with -Wl,-q
    bool Global = true;
};

constexpr std::uint32_t Mark(std::size_t index)
{
    return 0x24020000u | static_cast<std::uint32_t>(index); // addiu v0, zero, index
}

struct ClosureCase {
    const char* Name;
    std::vector<Function> Functions; // in .text order
    // By block: what it carries, in order.
    std::map<std::string, std::vector<std::string>> Carries;
};

void PrintTo(const ClosureCase& c, std::ostream* out) { *out << c.Name; }

std::size_t WordsOf(const Function& f)
{
    return 1 + 2 * f.Calls.size() + (f.TakesAddressOf.empty() ? 0 : 2) + 2;
}

class Closure : public ::testing::TestWithParam<ClosureCase> {};

TEST_P(Closure, CarriesWhatItReachesAndCallsTheCopies)
{
    const auto& c = GetParam();
    std::map<std::string, std::uint32_t> address;
    std::uint32_t at = Text;
    for (const auto& f : c.Functions) {
        address[f.Name] = at;
        at += 4 * static_cast<std::uint32_t>(WordsOf(f));
    }
    std::vector<std::uint32_t> words;
    std::vector<ElfRelocation> relocations;
    for (std::size_t i = 0; i < c.Functions.size(); ++i) {
        const auto& f = c.Functions[i];
        words.push_back(Mark(i));
        for (const auto& callee : f.Calls)
            words.insert(words.end(), {0x0C000000u | ((address.at(callee) >> 2) & 0x03FFFFFF), Nop});
        if (!f.TakesAddressOf.empty()) {
            const std::uint32_t target = address.at(f.TakesAddressOf);
            relocations.push_back({Text + 4 * static_cast<std::uint32_t>(words.size()), elf::R_MIPS_HI16, ".text"});
            words.push_back(0x3C040000u | (target >> 16));
            relocations.push_back({Text + 4 * static_cast<std::uint32_t>(words.size()), elf::R_MIPS_LO16, ".text"});
            words.push_back(0x24840000u | (target & 0xFFFF));
        }
        if (f.TailJump.empty())
            words.insert(words.end(), {Return, Nop});
        else
            words.insert(words.end(), {0x08000000u | ((address.at(f.TailJump) >> 2) & 0x03FFFFFF), Nop});
    }
    ElfWriter writer;
    writer.Text(Text, words);
    for (const auto& f : c.Functions)
        writer.Function(f.Name, address.at(f.Name), f.Global ? testing::GlobalFunction : testing::LocalFunction);
    if (!relocations.empty())
        writer.Relocations(".text", relocations);
    const auto bytes = writer.Build();
    const auto scan = ScanElf(bytes, "obj.elf");
    ASSERT_TRUE(scan.Result);
    const BlockPlan plan = MakeBlockPlan(*scan.Result, ConversionMode::Join, "demo");
    const auto blocks = RewriteBlocks(bytes, *scan.Result, plan, ConversionMode::Join);

    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto& block = blocks[b];
        const BlockChanges& changes = block.Changes();
        const std::string name(plan.Blocks[b].Name);
        std::vector<std::string> carried;
        for (const auto& function : changes.Functions)
            carried.push_back(function.Name);
        const auto expected = c.Carries.find(name);
        EXPECT_EQ(carried, expected == c.Carries.end() ? std::vector<std::string>{} : expected->second) << name;

        // The block's words as printed: its own, patched, then what it carries.
        std::vector<std::uint32_t> printed(words.begin() + static_cast<std::ptrdiff_t>(block.Code.First),
                                           words.begin() + static_cast<std::ptrdiff_t>(block.Code.End));
        for (const auto& patch : changes.Patches)
            printed.at(patch.Word - block.Code.First) = patch.Value.Value();
        for (const auto& word : changes.Appended)
            printed.push_back(word.Value());
        // Every call and jump of the code is relative and lands on its
        // callee's mark, in the block; a function's address is built by a stub.
        std::size_t code = static_cast<std::size_t>(block.Code.End - block.Code.First);
        for (const auto& function : changes.Functions)
            code += static_cast<std::size_t>(function.Words.End - function.Words.First);
        for (std::size_t i = 0; i < code; ++i) {
            const std::uint32_t word = printed[i];
            EXPECT_NE(word >> 26, 2u) << name << ": word " << i << " is still a J";
            EXPECT_NE(word >> 26, 3u) << name << ": word " << i << " is still a JAL";
            const bool call = (word & 0xFFFF0000u) == 0x04110000u, jump = (word & 0xFFFF0000u) == 0x10000000u;
            if (!call && !jump)
                continue;
            const std::int64_t target = static_cast<std::int64_t>(i) + mips::RelativeTarget(word);
            ASSERT_GE(target, 0) << name;
            ASSERT_LT(target, static_cast<std::int64_t>(printed.size())) << name << ": word " << i << " leaves the block";
            const std::uint32_t landing = printed[static_cast<std::size_t>(target)];
            const bool onAMark = (landing & 0xFFFF0000u) == 0x24020000u;
            const bool onAStub = landing == 0x03E00821u; // a stub's first word
            EXPECT_TRUE(onAMark || onAStub) << name << ": word " << i << " lands on " << std::hex << landing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Closure,
    ::testing::Values(
        ClosureCase{"NothingToCarry", {{"a"}, {"b"}}, {}},
        ClosureCase{"AChainCarriesEveryLink",
                    {{"a", {"b"}}, {"b", {"c"}}, {"c"}},
                    {{"a", {"b", "c"}}, {"b", {"c"}}}},
        ClosureCase{"ACalleeBeforeItsCaller",
                    {{"c"}, {"b", {"c"}}, {"a", {"b"}}},
                    {{"a", {"b", "c"}}, {"b", {"c"}}}},
        ClosureCase{"RecursionCarriesNothing", {{"f", {"f"}}}, {}},
        ClosureCase{"MutualRecursionCarriesTheOther",
                    {{"even", {"odd"}}, {"odd", {"even"}}},
                    {{"even", {"odd"}}, {"odd", {"even"}}}},
        ClosureCase{"ASharedCalleeGoesWithEachCallerOnce",
                    {{"a", {"c", "c"}}, {"b", {"c", "d"}}, {"c", {"d"}}, {"d"}},
                    {{"a", {"c", "d"}}, {"b", {"c", "d"}}, {"c", {"d"}}}},
        ClosureCase{"ATailJump", {{"a", {}, "b"}, {"b"}}, {{"a", {"b"}}}},
        ClosureCase{"AStaticHelperElsewhere",
                    {{"helper", {}, {}, {}, false}, {"a"}, {"b", {"helper"}}},
                    {{"b", {"helper"}}}},
        ClosureCase{"AFunctionWhoseAddressIsTaken",
                    {{"a", {}, {}, "b"}, {"b", {"c"}}, {"c"}},
                    {{"a", {"b", "c"}}, {"b", {"c"}}}},
        ClosureCase{"MainWhenCalled", {{"a", {"main"}}, {"main"}}, {{"a", {"main"}}}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
