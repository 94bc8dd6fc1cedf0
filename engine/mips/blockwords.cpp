#include "engine/mips/blockwords.h"

#include "engine/common/shares.h"
#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"
#include "engine/mips/wordfilter.h"

#include <algorithm>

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

// A pass over every word of the text: few are calls or jumps, so the words
// that lie whole in the file are told apart four at a time; a last word cut
// short by the file's end is read as the reader reads it.
std::vector<WordPatch> CallsAndJumps(std::span<const std::uint8_t> source, const TextSectionInfo& text,
                                     WordRange range)
{
    std::vector<WordPatch> patches;
    const auto look = [&](std::uint64_t word, std::uint32_t value) {
        // J and JAL differ only in the opcode's last bit.
        if ((mips::Opcode(value) | 1) != mips::JAL)
            return;
        if (const auto rewritten = Rewrite(Word(value), text.AddressOf(word), text))
            patches.push_back({word, *rewritten});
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
    return patches;
}

// Every function symbol's first word, in order: where code is entered.
std::vector<std::uint64_t> FunctionStarts(const ElfScanResult& scan)
{
    std::vector<std::uint64_t> starts;
    for (const auto* table : {&scan.Functions, &scan.UnlistedFunctions}) {
        for (const auto& function : *table) {
            if (const auto word = scan.WordStartingAt(function.Address))
                starts.push_back(*word);
        }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The block's code as calls and jumps made it.
std::vector<Word> PatchedCode(const BlockWords& block, SourceReader& reader, const TextSectionInfo& text)
{
    std::vector<Word> words(block.Code.End - block.Code.First);
    reader.Seek(text.FileOffsetOf(block.Code.First));
    for (auto& word : words)
        word = reader.ReadHexWord();
    for (const auto& patch : block.Patches)
        words[patch.Word - block.Code.First] = patch.Value;
    return words;
}

// Far more than a device's flash holds, yet it keeps an object whose many
// blocks each reach one large section from filling the memory with copies.
constexpr std::size_t CarriedWordsLimit = std::size_t{4} << 20;

// The copies of the data its code reaches, and the stubs that reach them;
// `wordsLeft` is what the run's copies may still take.
void AddStubs(BlockWords& block, SourceReader& reader, const ElfScanResult& scan,
              std::span<const std::uint64_t> functionStarts, std::size_t& wordsLeft)
{
    const auto& entries = scan.Relocations.Entries;
    const auto byWord = [](const TextRelocation& r, std::uint64_t word) { return r.Word < word; };
    const auto first = std::lower_bound(entries.begin(), entries.end(), block.Code.First, byWord);
    const auto end = std::lower_bound(first, entries.end(), block.Code.End, byWord);
    if (first == end)
        return;
    const std::vector<Word> code = PatchedCode(block, reader, scan);
    StubPlan plan = PlanStubs({code, block.Code.First, scan.AddressOf(block.Code.First)}, {first, end},
                              scan.Relocations, functionStarts, wordsLeft);
    wordsLeft -= std::min(wordsLeft, plan.Appended.size());
    // A stub's change replaces the patch of the word it moved away; both
    // lists merged in one pass, in word order.
    std::vector<WordPatch> changes;
    for (const auto& [word, value] : plan.Changes)
        changes.push_back({block.Code.First + word, value});
    std::sort(changes.begin(), changes.end(), [](const WordPatch& a, const WordPatch& b) { return a.Word < b.Word; });
    std::vector<WordPatch> patches;
    patches.reserve(block.Patches.size() + changes.size());
    auto change = changes.begin();
    for (const auto& patch : block.Patches) {
        for (; change != changes.end() && change->Word < patch.Word; ++change)
            patches.push_back(*change);
        if (change != changes.end() && change->Word == patch.Word)
            patches.push_back(*change++);
        else
            patches.push_back(patch);
    }
    patches.insert(patches.end(), change, changes.end());
    block.Patches = std::move(patches);
    block.Appended = std::move(plan.Appended);
    block.Carried = std::move(plan.Carried);
    block.Stubs = plan.Stubs;
    block.Luis = std::move(plan.Luis);
}

// A stretch of a block's words, the unit of the pass for calls and jumps:
// a merged block is one stretch of the whole text, and is cut up too.
struct Stretch {
    std::size_t Block = 0;
    WordRange Words;
};

constexpr std::uint64_t StretchWords = std::uint64_t{1} << 16;

std::vector<Stretch> StretchesOf(const BlockPlan& plan)
{
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i) {
        const WordRange words = plan.Blocks[i].Words;
        std::uint64_t first = words.First;
        do {
            const std::uint64_t end = words.End - first > StretchWords ? first + StretchWords : words.End;
            stretches.push_back({i, {first, end}});
            first = end;
        } while (first < words.End);
    }
    return stretches;
}

// The calls and jumps of every block, the stretches shared out among threads
// for a large text, each stretch's patches then joined in word order.
void FindCallsAndJumps(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                       std::vector<BlockWords>& blocks)
{
    const std::vector<Stretch> stretches = StretchesOf(plan);
    std::vector<std::vector<WordPatch>> found(stretches.size());
    InShares(stretches.size(), ThreadsWorth(static_cast<std::size_t>(scan.Words()), StretchWords * 4),
             [&](std::size_t, std::size_t first, std::size_t end) {
                 for (std::size_t i = first; i < end; ++i)
                     found[i] = CallsAndJumps(source, scan, stretches[i].Words);
             });
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        auto& patches = blocks[stretches[i].Block].Patches;
        if (patches.empty())
            patches = std::move(found[i]);
        else
            patches.insert(patches.end(), found[i].begin(), found[i].end());
    }
}

} // namespace

std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan)
{
    SourceReader reader(source);
    std::vector<BlockWords> blocks(plan.Blocks.size());
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i)
        blocks[i].Code = plan.Blocks[i].Words;
    FindCallsAndJumps(source, scan, plan, blocks);
    // Only an object linked with -Wl,-q says which words build addresses.
    if (scan.Relocations.Present) {
        const auto starts = FunctionStarts(scan);
        std::size_t wordsLeft = CarriedWordsLimit;
        for (auto& block : blocks)
            AddStubs(block, reader, scan, starts, wordsLeft);
    }
    return blocks;
}

} // namespace divevavavozo
