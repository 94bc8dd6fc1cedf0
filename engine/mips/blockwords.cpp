#include "engine/mips/blockwords.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"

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

} // namespace

std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan)
{
    SourceReader reader(source);
    std::vector<BlockWords> blocks;
    blocks.reserve(plan.Blocks.size());
    for (const auto& block : plan.Blocks)
        blocks.push_back({CodeWords(reader, scan, block.Words)});
    return blocks;
}

} // namespace divevavavozo
