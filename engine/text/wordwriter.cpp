#include "engine/text/wordwriter.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"
#include "engine/text/blocklines.h"

#include <algorithm>

namespace divevavavozo {

namespace {

class WordWriter {
public:
    WordWriter(std::span<const std::uint8_t> source, const ElfScanResult& scan, ListingPane& listing,
               OutputText& output)
        : reader_(source), scan_(scan), lines_(listing, output)
    {
    }

    void Write(const Block& block, bool last);

private:
    void WriteWords(WordRange words);
    Word Rewrite(Word word, Word at) const;

    SourceReader reader_;
    const ElfScanResult& scan_;
    BlockLines lines_;
};

void WordWriter::Write(const Block& block, bool last)
{
    lines_.OpenBlock(block.Name, block.Offset);
    std::uint64_t word = block.Words.First;
    for (const auto& mark : block.Marks) {
        WriteWords({word, mark.Word});
        lines_.FlushLine();
        if (mark.Commented)
            lines_.Comment(scan_.Functions[mark.Row].Name);
        word = mark.Word;
    }
    WriteWords({word, block.Words.End});
    lines_.CloseBlock(last);
}

// The word loop: every word of the text passes here.
void WordWriter::WriteWords(WordRange words)
{
    const auto& text = scan_.Text;
    reader_.Seek(text.TextOffset + static_cast<std::int64_t>(4 * words.First));
    Word address(text.TextAddress.Value() + static_cast<std::uint32_t>(4 * words.First));
    for (std::uint64_t word = words.First; word < words.End;) {
        Word line[WordsPerLine];
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(lines_.LineRoom(), words.End - word));
        for (std::size_t i = 0; i < count; ++i) {
            const Word value = reader_.ReadHexWord();
            // J and JAL differ only in the opcode's last bit: one test for both
            // keeps the loop to a single rarely taken branch.
            line[i] = (mips::Opcode(value.Value()) | 1) == mips::JAL ? Rewrite(value, address) : value;
            address = NextAddress(address);
        }
        lines_.AppendWords({line, count});
        word += count;
    }
}

// Absolute calls and jumps into .text become relative, so the code runs
// wherever it is loaded. A jump out of .text or out of reach stays as it is;
// the checks of the words say so.
Word WordWriter::Rewrite(Word word, Word at) const
{
    const Word textAddress = scan_.Text.TextAddress;
    if (IsCallWord(word))
        return RelativeCallWord(at, CallTarget(word, textAddress));
    if (!IsJumpWord(word))
        return word;
    return RewrittenJump(word, at, scan_.Text).value_or(word);
}

} // namespace

void WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                 ListingPane& listing, OutputText& output)
{
    WordWriter writer(source, scan, listing, output);
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i)
        writer.Write(plan.Blocks[i], i + 1 == plan.Blocks.size());
    output.Append(LineBreak);
}

} // namespace divevavavozo
