#include "engine/mips/blockplan.h"

#include "engine/common/limitedwarnings.h"
#include "engine/common/shares.h"
#include "engine/common/sortkeys.h"
#include "engine/mips/address.h"

#include <algorithm>
#include <optional>

namespace divevavavozo {

namespace {

constexpr std::size_t BlocksWorthAThread = std::size_t{1} << 14;

// A listed function together with the .text word at which it starts.
struct FunctionStart {
    std::uint64_t Word;
    std::size_t Row;
};

// The functions in the order .text reaches them, table order among those
// that share an address. One that starts no word gets a warning instead.
std::vector<FunctionStart> FunctionStarts(const ElfScanResult& scan, Diagnostics& warnings)
{
    // Each a key of its word over its row: the rows are distinct, and plain
    // numbers sort several times faster than records.
    std::vector<std::uint64_t> keys;
    keys.reserve(scan.Functions.size());
    LimitedWarnings unreached(warnings, DiagnosticKind::NotAtAWord, "functions that do not start a word of .text");
    const auto& functions = scan.Functions;
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const auto& function = functions[row];
        if (const auto word = scan.WordStartingAt(function.Address)) {
            keys.push_back(*word << 32 | row);
            continue;
        }
        unreached.Add([&] {
            return "function " + function.Name + " at " + HexText(function.Address) +
                   " does not start a word of .text; it gets no block or comment of its own and its code stays "
                   "with the function before it";
        });
    }
    unreached.Summarise();
    SortKeys(keys);
    std::vector<FunctionStart> starts;
    starts.reserve(keys.size());
    for (const std::uint64_t key : keys)
        starts.push_back({key >> 32, static_cast<std::size_t>(key & 0xFFFFFFFF)});
    return starts;
}

// `kind` names the problem for the diagnostics' readers and gives its level.
void Tell(BlockPlan& plan, DiagnosticKind kind, std::string text)
{
    plan.Warnings.emplace_back(kind, std::move(text));
}

// The whole section as one block, with a comment at every function.
void PlanMerge(const ElfScanResult& scan, std::string_view baseName, const std::vector<FunctionStart>& starts,
               std::uint64_t words, BlockPlan& plan)
{
    if (words == 0)
        return;
    plan.MergedName = std::make_unique<const std::string>(baseName);
    Block block{*plan.MergedName, MainOffset(scan.MainAddress, scan.TextAddress), {0, words}};
    plan.Marks.reserve(starts.size());
    plan.MarkRows.reserve(starts.size());
    // The block starts with .text, so a word of .text is a word of the block.
    for (const auto& start : starts) {
        plan.Marks.push_back({static_cast<std::size_t>(start.Word), true, {}});
        plan.MarkRows.push_back(start.Row);
    }
    block.MarkCount = static_cast<std::uint32_t>(plan.Marks.size());
    plan.Blocks.push_back(std::move(block));
}

// The first unlisted function that starts a word inside `range`, after its
// first word: a static helper the compiler put after main.
std::optional<FunctionEntry> HelperInside(const ElfScanResult& scan, WordRange range)
{
    for (const auto& helper : scan.UnlistedFunctions) {
        const auto word = scan.WordStartingAt(helper.Address);
        if (word && *word > range.First && *word < range.End)
            return helper;
    }
    return std::nullopt;
}

// A block per function but main. Words that no listed function starts must
// still lie inside a block: those before the first function (a static
// helper placed first) and those of a helper placed after main open the
// block of the function that follows them; main's own words are left out.
class JoinPlanner {
public:
    JoinPlanner(const ElfScanResult& scan, std::uint64_t words, BlockPlan& plan)
        : scan_(scan), words_(words), plan_(plan)
    {
    }

    void Main(const FunctionEntry& main, WordRange range)
    {
        if (pending_ < range.First && pendingHelper_.empty())
            Tell(plan_, DiagnosticKind::CodeLeftOut,
                 "the " + std::to_string(range.First - pending_) +
                     " words of .text before main were left out with it; a block whose code calls them carries "
                     "a copy");
        const auto helper = HelperInside(scan_, range);
        const std::uint64_t mainEnd = helper ? *scan_.WordStartingAt(helper->Address) : range.End;
        plan_.LeftOut.push_back({pending_, mainEnd});
        const std::uint64_t sized = range.First + (std::uint64_t{main.Size} + 3) / 4;
        if (!helper && main.Size > 0 && sized < range.End)
            plan_.MainTails.push_back({sized, range.End});
        pending_ = mainEnd;
        pendingHelper_ = helper ? helper->Name + " at " + HexText(helper->Address) : std::string();
    }

    // The block is named later, by NameFromTable.
    void Function(const FunctionEntry& function, std::size_t row, WordRange range)
    {
        Block block{{}, Word(static_cast<std::uint32_t>(range.First - pending_)), {pending_, range.End}};
        if (pending_ < range.First) {
            block.FirstMark = static_cast<std::uint32_t>(plan_.Marks.size());
            block.MarkCount = 1;
            plan_.Marks.push_back({static_cast<std::size_t>(range.First - pending_), false, {}});
            plan_.MarkRows.push_back(row);
            const std::string opened =
                pendingHelper_.empty() ? "before " + function.Name + " open its block"
                                       : "after main, from " + pendingHelper_ + ", open " + function.Name + "'s block";
            Tell(plan_, DiagnosticKind::HelperOpens,
                 "the " + std::to_string(range.First - pending_) + " words of .text " + opened +
                     "; its entry point is at offset " + HexText(block.Offset));
        }
        plan_.Blocks.push_back(std::move(block));
        pending_ = range.End;
        pendingHelper_.clear();
    }

    // Words still waiting have no block to go to: all of them when no
    // function but main is listed, or a helper after the last main.
    void Finish()
    {
        if (pending_ >= words_)
            return;
        plan_.LeftOut.push_back({pending_, words_});
        if (!pendingHelper_.empty())
            Tell(plan_, DiagnosticKind::HelperLeftOut,
                 "the " + std::to_string(words_ - pending_) + " words of .text after main, from " + pendingHelper_ +
                     ", were left out: no listed function follows to hold them; a block whose code calls them "
                     "carries a copy");
    }

private:
    const ElfScanResult& scan_;
    std::uint64_t words_;
    BlockPlan& plan_;
    std::uint64_t pending_ = 0; // words from here on wait for the next block
    std::string pendingHelper_; // the helper they begin with, after main
};

// Each block of a Join (its function's row in `rows`) and each mark gets
// its function's name. The symbol table lists the functions in another
// order than their addresses, so each name is a miss of the cache: for
// 200,000 blocks, or a merged block's 200,000 marks, the names are found on
// several threads, once for the printer and the names' check.
void NameFromTable(const ElfScanResult& scan, std::span<const std::size_t> rows, BlockPlan& plan)
{
    ForEachInShares(rows.size(), BlocksWorthAThread,
                    [&](std::size_t b) { plan.Blocks[b].Name = scan.Functions[rows[b]].Name; });
    ForEachInShares(plan.Marks.size(), BlocksWorthAThread,
                    [&](std::size_t m) { plan.Marks[m].Name = scan.Functions[plan.MarkRows[m]].Name; });
}

// The blocks are named afterwards: gives each block's function's row.
std::vector<std::size_t> PlanJoin(const ElfScanResult& scan, const std::vector<FunctionStart>& starts,
                                  std::uint64_t words, BlockPlan& plan)
{
    // Read in table order, which is the order of the table in memory.
    std::vector<bool> main(scan.Functions.size());
    for (std::size_t row = 0; row < scan.Functions.size(); ++row)
        main[row] = scan.Functions[row].Name == "main";
    JoinPlanner planner(scan, words, plan);
    plan.Blocks.reserve(starts.size());
    std::vector<std::size_t> rows;
    rows.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto& function = scan.Functions[starts[i].Row];
        const WordRange range{starts[i].Word, i + 1 < starts.size() ? starts[i + 1].Word : words};
        if (main[starts[i].Row]) {
            planner.Main(function, range);
        } else {
            planner.Function(function, starts[i].Row, range);
            rows.push_back(starts[i].Row);
        }
    }
    planner.Finish();
    return rows;
}

} // namespace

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
    const std::uint64_t words = scan.Words();
    const std::vector<FunctionStart> starts = FunctionStarts(scan, plan.Warnings);
    std::vector<std::size_t> rows;
    if (mode == ConversionMode::Merge)
        PlanMerge(scan, baseName, starts, words, plan);
    else
        rows = PlanJoin(scan, starts, words, plan);
    NameFromTable(scan, rows, plan);
    if (plan.Blocks.empty()) {
        const std::string why = words == 0 ? ".text holds no words"
                                           : "no listed function other than main starts a word of .text";
        Tell(plan, DiagnosticKind::NoBlock, "no CFunction block was written: " + why);
    }
    return plan;
}

} // namespace divevavavozo
