#include "engine/mips/blockwords.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"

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

// A pass over every word of the text: few are calls or jumps.
std::vector<WordPatch> CallsAndJumps(SourceReader& reader, const TextSectionInfo& text, WordRange range)
{
    std::vector<WordPatch> patches;
    reader.Seek(text.FileOffsetOf(range.First));
    for (std::uint64_t word = range.First; word < range.End; ++word) {
        const Word value = reader.ReadHexWord();
        // J and JAL differ only in the opcode's last bit: one test for both
        // keeps the loop to a single rarely taken branch.
        if ((mips::Opcode(value.Value()) | 1) != mips::JAL)
            continue;
        if (const auto rewritten = Rewrite(value, text.AddressOf(word), text))
            patches.push_back({word, *rewritten});
    }
    return patches;
}

} // namespace

std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan)
{
    SourceReader reader(source);
    std::vector<BlockWords> blocks;
    blocks.reserve(plan.Blocks.size());
    for (const auto& block : plan.Blocks)
        blocks.push_back({block.Words, CallsAndJumps(reader, scan, block.Words), {}});
    return blocks;
}

} // namespace divevavavozo
