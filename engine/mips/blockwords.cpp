#include "engine/mips/blockwords.h"

#include "engine/common/appendmoved.h"
#include "engine/common/shares.h"
#include "engine/elf/elfformat.h"
#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/codeowners.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"
#include "engine/mips/plannedwords.h"
#include "engine/mips/wordfilter.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace divevavavozo {

namespace {

// A JAL into the code's region becomes a BAL, a J into .text within reach a
// B. A jump out of .text or out of reach stays as it is; the checks of the
// words say so.
std::optional<Word> Rewrite(Word word, Word at, const TextSectionInfo& text)
{
    if (IsCallWord(word))
        return RelativeCallWord(at, CallTarget(word, text.TextAddress));
    if (!IsJumpWord(word))
        return std::nullopt;
    return RewrittenJump(word, at, text);
}

// What the pass finds in a stretch: the calls and jumps made relative, and
// in Join those that leave the block, whose targets it must carry.
struct FoundInStretch {
    std::vector<WordPatch> Patches;
    std::vector<OutsideReach> Outside;
};

// The .text word a call or jump goes to, when it lies in .text.
std::optional<std::uint64_t> TargetWord(Word word, Word at, const TextSectionInfo& text)
{
    const Word target = IsCallWord(word) ? CallTarget(word, text.TextAddress) : JumpTarget(word, at);
    if (!(IsCallWord(word) || IsJumpWord(word)) || !text.Holds(target))
        return std::nullopt;
    return (target.Value() - text.TextAddress.Value()) / 4;
}

// A pass over every word of the text: few are calls or jumps, so the words
// that lie whole in the file are told apart four at a time; a last word cut
// short by the file's end is read as the reader reads it. `block` is the
// stretch's block, whose calls out of it are told in Join.
FoundInStretch CallsAndJumps(std::span<const std::uint8_t> source, const TextSectionInfo& text, WordRange range,
                             const WordRange* block)
{
    FoundInStretch found;
    const auto look = [&](std::uint64_t word, std::uint32_t value) {
        // J and JAL differ only in the opcode's last bit.
        if ((mips::Opcode(value) | 1) != mips::JAL)
            return;
        const Word at = text.AddressOf(word);
        if (const auto rewritten = Rewrite(Word(value), at, text))
            found.Patches.push_back({word, *rewritten});
        if (!block)
            return;
        if (const auto target = TargetWord(Word(value), at, text); target && (*target < block->First ||
                                                                             *target >= block->End))
            found.Outside.push_back({word, *target, true});
    };
    const std::int64_t bytesInFile = static_cast<std::int64_t>(source.size()) - text.TextOffset;
    const auto wordsInFile = static_cast<std::uint64_t>(std::max<std::int64_t>(0, bytesInFile / 4));
    const std::uint64_t whole = std::clamp(wordsInFile, range.First, range.End);
    if (whole > range.First)
        ForWordsToLookAt(source.data() + text.FileOffsetOf(range.First), whole - range.First, LuiRange{},
                         [&](std::size_t at, std::uint32_t value) { look(range.First + at, value); });
    SourceReader reader(source);
    reader.Seek(text.FileOffsetOf(whole));
    for (std::uint64_t word = whole; word < range.End; ++word)
        look(word, reader.ReadU32());
    return found;
}

// Every function symbol's first word, in order: where code is entered.
std::vector<std::uint64_t> FunctionStarts(const ElfScanResult& scan, const CodeOwners& owners)
{
    std::vector<std::uint64_t> starts;
    starts.reserve(owners.Functions().size());
    for (const auto& function : owners.Functions())
        starts.push_back((function.Start - scan.TextAddress.Value()) / 4);
    return starts;
}

// `changes` take the place of the patches of the words they name; both in
// word order, merged in one pass.
void MergePatches(std::vector<WordPatch>& patches, const std::vector<WordPatch>& changes)
{
    std::vector<WordPatch> merged;
    merged.reserve(patches.size() + changes.size());
    auto change = changes.begin();
    for (const auto& patch : patches) {
        for (; change != changes.end() && change->Word < patch.Word; ++change)
            merged.push_back(*change);
        if (change != changes.end() && change->Word == patch.Word)
            merged.push_back(*change++);
        else
            merged.push_back(patch);
    }
    merged.insert(merged.end(), change, changes.end());
    patches = std::move(merged);
}

BlockCode CodeOf(const BlockWords& block)
{
    BlockCode code(block.Code);
    for (const auto& carried : block.Changes().Functions)
        code.Carry(carried.Name, carried.Words);
    return code;
}

// The first element of the sorted `items` not before `first`, searched on
// from `cursor`, where the search for the block before ended: the blocks
// come in address order, so each run's searches walk the lists once.
template <typename Items, typename Key>
std::size_t FirstFrom(const Items& items, std::size_t& cursor, std::uint64_t first, Key key)
{
    const auto before = [&](const auto& item) { return key(item) < first; };
    if (cursor > items.size() || (cursor > 0 && !before(items[cursor - 1]))) {
        // A block before the last one's: searched for in all of them.
        cursor = static_cast<std::size_t>(std::partition_point(items.begin(), items.end(), before) - items.begin());
        return cursor;
    }
    while (cursor < items.size() && before(items[cursor]))
        ++cursor;
    return cursor;
}

// Plans the copies of the data a block's code reaches, and the stubs that
// reach them. What the planning of a block sees (its relocations, function
// starts and places of code, counted in block words, and its code) is
// gathered into lists kept from block to block, rather than made anew for
// each of 200,000; so each thread has its own.
class StubPlanner {
public:
    StubPlanner(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                std::span<const std::uint64_t> functionStarts)
        : source_(source), scan_(scan), functionStarts_(functionStarts)
    {
    }

    // None where the block's code builds no address that relocations name.
    // The LUIs' notes name words of .text.
    AllowedPlan<std::optional<StubPlan>> Plan(const BlockWords& block, std::size_t wordsAllowed);

private:
    void Gather(const BlockCode& code);
    void Place(const BlockCode& code, WordRange words, std::size_t at, std::size_t relocation, std::size_t start);

    std::span<const std::uint8_t> source_;
    const ElfScanResult& scan_;
    std::span<const std::uint64_t> functionStarts_;
    std::size_t ownRelocation_ = 0; // where the searches for the last block's own words ended
    std::size_t ownStart_ = 0;
    std::vector<TextRelocation> relocations_;
    std::vector<std::uint64_t> starts_;
    std::vector<CodePlace> places_;
    PlannedWords words_;
};

void StubPlanner::Place(const BlockCode& code, WordRange words, std::size_t at, std::size_t relocation,
                        std::size_t start)
{
    const auto& entries = scan_.Relocations.Entries;
    places_.push_back({at, scan_.AddressOf(words.First), static_cast<std::size_t>(words.End - words.First)});
    for (; relocation < entries.size() && entries[relocation].Word < words.End; ++relocation) {
        const TextRelocation& r = entries[relocation];
        TextRelocation moved = r;
        moved.Word = at + (r.Word - words.First);
        const auto low = r.PairedLow == NoWord ? std::nullopt : code.Locate(r.PairedLow);
        moved.PairedLow = low ? *low : NoWord;
        relocations_.push_back(moved);
    }
    for (; start < functionStarts_.size() && functionStarts_[start] < words.End; ++start)
        starts_.push_back(at + (functionStarts_[start] - words.First));
}

void StubPlanner::Gather(const BlockCode& code)
{
    relocations_.clear();
    starts_.clear();
    places_.clear();
    const auto& entries = scan_.Relocations.Entries;
    const auto wordOf = [](const TextRelocation& r) { return r.Word; };
    const auto itself = [](std::uint64_t word) { return word; };
    const WordRange own = code.Own();
    Place(code, own, 0, FirstFrom(entries, ownRelocation_, own.First, wordOf),
          FirstFrom(functionStarts_, ownStart_, own.First, itself));
    for (const auto& carried : code.Carried()) {
        const auto byWord = [](const TextRelocation& r, std::uint64_t word) { return r.Word < word; };
        const auto relocation = std::lower_bound(entries.begin(), entries.end(), carried.Words.First, byWord);
        const auto start = std::lower_bound(functionStarts_.begin(), functionStarts_.end(), carried.Words.First);
        Place(code, carried.Words, carried.At, static_cast<std::size_t>(relocation - entries.begin()),
              static_cast<std::size_t>(start - functionStarts_.begin()));
    }
}

AllowedPlan<std::optional<StubPlan>> StubPlanner::Plan(const BlockWords& block, std::size_t wordsAllowed)
{
    const BlockCode code = CodeOf(block);
    Gather(code);
    if (relocations_.empty())
        return {};
    const std::span<const Word> words = words_.Fill(source_, scan_, block);
    StubPlan plan = PlanStubs({words, places_}, relocations_, scan_.Relocations, starts_, wordsAllowed);
    for (auto& note : plan.Luis)
        note.Word = code.TextWordOf(static_cast<std::size_t>(note.Word));
    const std::size_t needed = plan.AllowanceNeeded;
    const std::size_t uses = plan.Appended.size();
    return {std::move(plan), needed, uses};
}

// The stubs' changes into the block: one replaces the patch of the word it
// moved away, one in a carried function changes its copy.
void TakeStubs(BlockWords& block, StubPlan plan)
{
    const auto own = static_cast<std::size_t>(block.Code.End - block.Code.First);
    BlockChanges& changed = block.Changing();
    std::vector<WordPatch> changes;
    for (const auto& [word, value] : plan.Changes) {
        if (word < own)
            changes.push_back({block.Code.First + word, value});
        else
            changed.Appended[word - own] = value;
    }
    std::sort(changes.begin(), changes.end(), [](const WordPatch& a, const WordPatch& b) { return a.Word < b.Word; });
    MergePatches(changed.Patches, changes);
    changed.Appended.insert(changed.Appended.end(), plan.Appended.begin(), plan.Appended.end());
    changed.Carried = std::move(plan.Carried);
    changed.Stubs = plan.Stubs;
    changed.Luis = std::move(plan.Luis);
}

// A stretch of a block's words, the unit of the pass for calls and jumps:
// a merged block is one stretch of the whole text, and is cut up too.
struct Stretch {
    static constexpr std::size_t Whole = std::numeric_limits<std::size_t>::max();
    std::size_t Block = 0;
    WordRange Words;
    std::size_t Part = Whole; // of a block cut up, its place among all such stretches
};

constexpr std::uint64_t StretchWords = std::uint64_t{1} << 16;

struct Stretches {
    std::vector<Stretch> All;
    std::size_t Parts = 0; // of blocks cut up
};

Stretches StretchesOf(const BlockPlan& plan)
{
    Stretches cut;
    cut.All.reserve(plan.Blocks.size());
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i) {
        const WordRange words = plan.Blocks[i].Words;
        if (words.End - words.First <= StretchWords) {
            cut.All.push_back({i, words});
            continue;
        }
        for (std::uint64_t first = words.First; first < words.End; first += StretchWords)
            cut.All.push_back({i, {first, std::min(words.End, first + StretchWords)}, cut.Parts++});
    }
    return cut;
}

// What a stretch found, into its block, after what the stretches before it
// in the block found.
void TakeFound(FoundInStretch& found, BlockWords& block, std::vector<OutsideReach>* leaving)
{
    if (!found.Patches.empty())
        AppendMoved(block.Changing().Patches, found.Patches);
    if (leaving)
        AppendMoved(*leaving, found.Outside);
}

// The calls and jumps of every block, the stretches shared out among threads
// for a large text; in Join, by block, those that leave it. A stretch that
// is its whole block, as in Join it mostly is, goes into the block on its
// thread; the parts of a block cut up are joined in word order after. Only
// those are kept on the way: the finds of thousands of blocks, kept and
// then taken in on one thread, were fresh memory for nothing.
std::vector<std::vector<OutsideReach>> FindCallsAndJumps(std::span<const std::uint8_t> source,
                                                         const ElfScanResult& scan, const BlockPlan& plan,
                                                         bool join, std::vector<BlockWords>& blocks)
{
    const Stretches cut = StretchesOf(plan);
    const std::vector<Stretch>& stretches = cut.All;
    std::vector<FoundInStretch> found(cut.Parts);
    std::vector<std::vector<OutsideReach>> outside(join ? blocks.size() : 0);
    const auto leaving = [&](const Stretch& stretch) { return join ? &outside[stretch.Block] : nullptr; };
    InShares(stretches.size(), ThreadsWorth(static_cast<std::size_t>(scan.Words()), StretchWords),
             [&](std::size_t, std::size_t first, std::size_t end) {
                 for (std::size_t i = first; i < end; ++i) {
                     const Stretch& stretch = stretches[i];
                     FoundInStretch here = CallsAndJumps(source, scan, stretch.Words,
                                                         join ? &plan.Blocks[stretch.Block].Words : nullptr);
                     if (stretch.Part == Stretch::Whole)
                         TakeFound(here, blocks[stretch.Block], leaving(stretch));
                     else
                         found[stretch.Part] = std::move(here);
                 }
             });
    for (const Stretch& stretch : stretches) {
        if (stretch.Part != Stretch::Whole)
            TakeFound(found[stretch.Part], blocks[stretch.Block], leaving(stretch));
    }
    return outside;
}

// A block that a thread is worth: the stages per block take a microsecond
// or two each, a thread tens.
constexpr std::size_t BlocksWorthAThread = 1024;

// Threads plan each block twice where one thread plans it once, so fewer
// than three gain nothing.
std::size_t PlanningThreads(std::size_t blocks)
{
    const std::size_t threads = ThreadsWorth(blocks, BlocksWorthAThread);
    return threads >= 3 ? threads : 1;
}

// What the block's code reaches outside it beyond its calls and jumps: the
// functions whose addresses it builds, and the code its tables name.
void AddressesLeaving(std::span<const std::uint8_t> source, const ElfScanResult& scan, WordRange code,
                      std::vector<OutsideReach>& outside)
{
    for (const auto& address : FunctionAddresses(source, scan, code)) {
        if (address.Target < code.First || address.Target >= code.End)
            outside.push_back(address);
    }
    for (const auto target : CodeNamedByTables(source, scan, code)) {
        if (target < code.First || target >= code.End)
            outside.push_back({code.First, target, false});
    }
}

void Carry(BlockWords& block, Closure closure)
{
    BlockChanges& changed = block.Changing();
    MergePatches(changed.Patches, closure.OwnPatches);
    for (const auto& patch : closure.OwnPatches)
        changed.Reaimed.push_back(patch.Word);
    changed.Functions = closure.Code.Carried();
    changed.Appended = std::move(closure.CarriedWords);
}

// In Join a block carries what its code reaches outside it.
void CarryFunctions(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeOwners& owners,
                    std::vector<std::vector<OutsideReach>>& outside, std::vector<BlockWords>& blocks,
                    std::size_t& wordsLeft)
{
    ForEachInShares(blocks.size(), BlocksWorthAThread,
                    [&](std::size_t i) { AddressesLeaving(source, scan, blocks[i].Code, outside[i]); });
    const CodeUnits units(source, scan, owners);
    // A closure reads what is left of the run's allowance only to refuse a
    // function that would pass it, taking each that it carries.
    const auto close = [&](int, std::size_t i, std::size_t wordsAllowed) {
        AllowedPlan<std::optional<Closure>> planned;
        if (outside[i].empty())
            return planned;
        std::size_t left = wordsAllowed;
        planned.Plan.emplace(CloseBlock(source, scan, units, blocks[i].Code, outside[i], left));
        planned.Needed = planned.Uses = wordsAllowed - left;
        return planned;
    };
    PlanWithinAllowance(blocks.size(), PlanningThreads(blocks.size()), wordsLeft,
                        [] { return 0; }, close, [&](std::size_t i, std::optional<Closure> closure) {
                            if (closure)
                                Carry(blocks[i], std::move(*closure));
                        });
}

// Only an object linked with -Wl,-q says which words build addresses: then
// each block gets the copies of the data its code reaches, and the stubs
// that reach them.
void AddStubs(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeOwners& owners,
              std::vector<BlockWords>& blocks, std::size_t& wordsLeft)
{
    const auto starts = FunctionStarts(scan, owners);
    PlanWithinAllowance(
        blocks.size(), PlanningThreads(blocks.size()), wordsLeft,
        [&] { return StubPlanner(source, scan, starts); },
        [&](StubPlanner& planner, std::size_t i, std::size_t wordsAllowed) {
            return planner.Plan(blocks[i], wordsAllowed);
        },
        [&](std::size_t i, std::optional<StubPlan> plan) {
            if (plan)
                TakeStubs(blocks[i], std::move(*plan));
        });
}

} // namespace

const BlockChanges BlockWords::NoChanges;

BlockChanges& BlockWords::Changing()
{
    if (!changes_)
        changes_ = std::make_unique<BlockChanges>();
    return *changes_;
}

std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan, ConversionMode mode, std::size_t carriedWordsLimit)
{
    std::vector<BlockWords> blocks(plan.Blocks.size());
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i)
        blocks[i].Code = plan.Blocks[i].Words;
    const bool join = mode != ConversionMode::Merge;
    auto outside = FindCallsAndJumps(source, scan, plan, join, blocks);
    std::size_t wordsLeft = carriedWordsLimit;
    // Both stages below want the functions by address, which sorts them all.
    std::optional<CodeOwners> owners;
    if (join || scan.Relocations.Present)
        owners.emplace(scan);
    if (join)
        CarryFunctions(source, scan, *owners, outside, blocks, wordsLeft);
    if (scan.Relocations.Present)
        AddStubs(source, scan, *owners, blocks, wordsLeft);
    return blocks;
}

} // namespace divevavavozo
