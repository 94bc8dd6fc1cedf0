/*
 * Divides the words of .text into the CFunction blocks to be written. MakeBlockPlan first sorts
 * the functions by the word they start at; from that list Merge makes one block over the whole
 * section, while the other mode gives each function the words up to the next start. Ranges are
 * half-open and count words, not bytes. Join lists words that go into no block in LeftOut, and
 * problems are gathered as warnings beside the plan instead of ending it.
 */
#include "text/blockplan.h"

#include "limitedwarnings.h"
#include "mips/address.h"

#include <algorithm>

namespace divevavavozo {

namespace {

// A listed function together with the .text word at which it starts.
struct FunctionStart {
    // Counted in words from the start of .text, not an address.
    std::uint64_t Word;
    std::size_t Row;
};

// The functions in the order .text reaches them, table order among those
// that share an address. One that starts no word gets a warning instead.
std::vector<FunctionStart> FunctionStarts(const ElfScanResult& scan, std::uint64_t words, Diagnostics& warnings)
{
    std::vector<FunctionStart> starts;
    LimitedWarnings unreached(warnings, "functions that do not start a word of .text");
    const auto& functions = scan.Functions;
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const auto& function = functions[row];
        // Unsigned, so a function below .text wraps to a huge offset: 4 bytes below gives
        // 0xFFFFFFFC, word 0x3FFFFFFF, which fails the test against the word count.
        const std::uint32_t offset = function.Address.Value() - scan.Text.TextAddress.Value();
        if (offset % 4 == 0 && offset / 4 < words) {
            starts.push_back({offset / 4, row});
            continue;
        }
        unreached.Add([&] {
            return "function " + function.Name + " at " + function.Address.Text() +
                   " does not start a word of .text; it gets no block or comment of its own and its code stays "
                   "with the function before it";
        });
    }
    unreached.Summarise();
    std::stable_sort(starts.begin(), starts.end(),
                     [](const FunctionStart& a, const FunctionStart& b) { return a.Word < b.Word; });
    return starts;
}

void Warn(BlockPlan& plan, std::string text)
{
    plan.Warnings.push_back({Severity::Warning, std::move(text)});
}

// The whole section as one block, with a comment at every function.
void PlanMerge(const ElfScanResult& scan, std::string_view baseName, const std::vector<FunctionStart>& starts,
               std::uint64_t words, BlockPlan& plan)
{
    if (words == 0)
        return;
    Block block{std::string(baseName), MainOffset(scan.MainAddress, scan.Text.TextAddress), {0, words}, {}};
    for (const auto& start : starts)
        block.Marks.push_back({start.Word, start.Row, true});
    plan.Blocks.push_back(std::move(block));
}

// A block per function but main. Words before the first function (a static
// helper placed first) must still lie inside a block: they open the first
// function's block, or go with main.
void PlanJoin(const FunctionTable& functions, const std::vector<FunctionStart>& starts, std::uint64_t words,
              BlockPlan& plan)
{
    const std::uint64_t leading = starts.empty() ? words : starts.front().Word;
    if (starts.empty() && words > 0)
        plan.LeftOut.push_back({0, words});
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto& function = functions[starts[i].Row];
        // Two functions at one word give the earlier an empty range: starts 0, 4, 4 in 10 words
        // make 0 to 4, 4 to 4 and 4 to 10.
        const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1].Word : words;
        const bool opensLeading = i == 0 && leading > 0;
        const WordRange range{opensLeading ? 0 : starts[i].Word, end};
        if (function.Name == "main") {
            plan.LeftOut.push_back(range);
            if (opensLeading)
                Warn(plan, "the " + std::to_string(leading) + " words of .text before main were left out with it");
            continue;
        }
        // The offset is how many words into the block the entry point lies: with starts at 6 and
        // 20 in 50 words, the first block runs from 0 to 20 with offset 6, the second from 20 to
        // 50 with offset 0.
        Block block{function.Name, HexWord(static_cast<std::uint32_t>(starts[i].Word - range.First)), range, {}};
        if (opensLeading) {
            block.Marks.push_back({starts[i].Word, starts[i].Row, false});
            Warn(plan, "the " + std::to_string(leading) + " words of .text before " + function.Name +
                           " open its block; its entry point is at offset " + block.Offset.Text());
        }
        plan.Blocks.push_back(std::move(block));
    }
}

} // namespace

// Needs Blocks sorted by their first word, as both planners leave them. Takes the last block that
// starts at or before the word, then checks its end, since main's words can leave a gap: with
// blocks 0 to 4 and 10 to 20, word 7 finds the first block and gives null.
const Block* BlockPlan::BlockHolding(std::uint64_t word) const
{
    const auto after = std::upper_bound(Blocks.begin(), Blocks.end(), word,
                                        [](std::uint64_t w, const Block& block) { return w < block.Words.First; });
    if (after == Blocks.begin())
        return nullptr;
    const Block& block = *std::prev(after);
    return word < block.Words.End ? &block : nullptr;
}

BlockPlan MakeBlockPlan(const ElfScanResult& scan, ConversionMode mode, std::string_view baseName)
{
    BlockPlan plan;
    const std::uint64_t words = WordCount(scan.Text.TextSize);
    const std::vector<FunctionStart> starts = FunctionStarts(scan, words, plan.Warnings);
    if (mode == ConversionMode::Merge)
        PlanMerge(scan, baseName, starts, words, plan);
    else
        PlanJoin(scan.Functions, starts, words, plan);
    if (plan.Blocks.empty()) {
        const std::string why = words == 0 ? ".text holds no words"
                                           : "no listed function other than main starts a word of .text";
        Warn(plan, "no CFunction block was written: " + why);
    }
    return plan;
}

} // namespace divevavavozo
