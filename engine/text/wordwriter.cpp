#include "text/wordwriter.h"

#include "elf/sourcereader.h"
#include "limitedwarnings.h"
#include "mips/address.h"
#include "mips/callrewrite.h"
#include "text/blocklines.h"

#include <algorithm>

namespace divevavavozo {

namespace {

class WordWriter {
public:
    WordWriter(std::span<const std::uint8_t> source, const ElfScanResult& scan, ListingPane& listing,
               OutputText& output, Diagnostics& warnings)
        : reader_(source), scan_(scan), lines_(listing, output),
          farCalls_(warnings, "calls too far for a relative branch")
    {
    }

    void Write(const Block& block, bool last);
    void Finish() { farCalls_.Summarise(); }

private:
    void WriteWords(WordRange words);
    HexWord RewriteCall(HexWord word, HexWord at);

    SourceReader reader_;
    const ElfScanResult& scan_;
    BlockLines lines_;
    LimitedWarnings farCalls_;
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
    HexWord address(text.TextAddress.Value() + static_cast<std::uint32_t>(4 * words.First));
    for (std::uint64_t word = words.First; word < words.End;) {
        HexWord line[WordsPerLine];
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(lines_.LineRoom(), words.End - word));
        for (std::size_t i = 0; i < count; ++i) {
            HexWord value = reader_.ReadHexWord();
            if (IsCallWord(value))
                value = RewriteCall(value, address);
            line[i] = value;
            address = NextAddress(address);
        }
        lines_.AppendWords({line, count});
        word += count;
    }
}

HexWord WordWriter::RewriteCall(HexWord word, HexWord at)
{
    const HexWord target = CallTarget(word, scan_.Text.TextAddress);
    if (!RelativeCallFits(at, target)) {
        farCalls_.Add([&] {
            return "the call at " + at.Text() + " to " + target.Text() +
                   " is too far for a relative branch; the rewritten word branches elsewhere";
        });
    }
    return RelativeCallWord(at, target);
}

} // namespace

void WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                 ListingPane& listing, OutputText& output, Diagnostics& warnings)
{
    WordWriter writer(source, scan, listing, output, warnings);
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i)
        writer.Write(plan.Blocks[i], i + 1 == plan.Blocks.size());
    writer.Finish();
    output.Append(LineBreak);
}

} // namespace divevavavozo
