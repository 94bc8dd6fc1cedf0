#include "engine/mips/blockwords.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"

#include <algorithm>

namespace divevavavozo {

namespace {

// Absolute calls and jumps into .text become relative, so the code runs
// wherever it is loaded. A jump out of .text or out of reach stays as it is;
// the checks of the words say so.
Word Rewrite(Word word, Word at, const TextSectionInfo& text)
{
    if (IsCallWord(word))
        return RelativeCallWord(at, CallTarget(word, text.TextAddress));
    if (!IsJumpWord(word))
        return word;
    return RewrittenJump(word, at, text).value_or(word);
}

// The word loop: every word of the text passes here.
std::vector<Word> CodeWords(SourceReader& reader, const TextSectionInfo& text, WordRange range)
{
    std::vector<Word> words(range.End - range.First);
    reader.Seek(text.FileOffsetOf(range.First));
    Word address = text.AddressOf(range.First);
    for (auto& word : words) {
        const Word value = reader.ReadHexWord();
        // J and JAL differ only in the opcode's last bit: one test for both
        // keeps the loop to a single rarely taken branch.
        word = (mips::Opcode(value.Value()) | 1) == mips::JAL ? Rewrite(value, address, text) : value;
        address = NextAddress(address);
    }
    return words;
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

// The copies of the data its code reaches, and the stubs that reach them.
void AddStubs(BlockWords& words, const Block& block, const ElfScanResult& scan,
              std::span<const std::uint64_t> functionStarts)
{
    const auto& entries = scan.Relocations.Entries;
    const auto byWord = [](const TextRelocation& r, std::uint64_t word) { return r.Word < word; };
    const auto first = std::lower_bound(entries.begin(), entries.end(), block.Words.First, byWord);
    const auto end = std::lower_bound(first, entries.end(), block.Words.End, byWord);
    if (first == end)
        return;
    StubPlan plan = PlanStubs({words.Words, block.Words.First, scan.AddressOf(block.Words.First)},
                              {first, end}, scan.Relocations, functionStarts);
    for (const auto& [word, value] : plan.Changes)
        words.Words[word] = value;
    words.Words.insert(words.Words.end(), plan.Appended.begin(), plan.Appended.end());
    words.Carried = std::move(plan.Carried);
    words.Stubs = plan.Stubs;
    words.Luis = std::move(plan.Luis);
}

} // namespace

std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan)
{
    SourceReader reader(source);
    std::vector<BlockWords> blocks;
    blocks.reserve(plan.Blocks.size());
    for (const auto& block : plan.Blocks)
        blocks.emplace_back().Words = CodeWords(reader, scan, block.Words);
    // Only an object linked with -Wl,-q says which words build addresses.
    if (scan.Relocations.Present) {
        const auto starts = FunctionStarts(scan);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            AddStubs(blocks[i], plan.Blocks[i], scan, starts);
    }
    return blocks;
}

} // namespace divevavavozo
