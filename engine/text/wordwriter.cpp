#include "engine/text/wordwriter.h"

#include "engine/elf/sourcereader.h"
#include "engine/text/blocklines.h"

#include <algorithm>

namespace divevavavozo {

namespace {

class WordWriter {
public:
    WordWriter(std::span<const std::uint8_t> source, const ElfScanResult& scan, ListingPane& listing,
               OutputText& output)
        : reader_(source), scan_(scan), output_(output), lines_(listing, output)
    {
    }

    void Write(std::size_t index, const Block& block, const BlockWords& words);
    // The "'" line between two blocks.
    void Separate();

private:
    void WriteCode(WordRange range);
    void WriteWords(std::span<const Word> words);

    SourceReader reader_;
    const ElfScanResult& scan_;
    OutputText& output_;
    BlockLines lines_;
    const WordPatch* patch_ = nullptr; // the next changed word
    const WordPatch* patchesEnd_ = nullptr;
};

void WordWriter::Write(std::size_t index, const Block& block, const BlockWords& words)
{
    patch_ = words.Patches.data();
    patchesEnd_ = patch_ + words.Patches.size();
    output_.Sink().BlockStarts(index, output_.Length() + LineBreak.size());
    lines_.OpenBlock(block.Name, block.Offset);
    std::uint64_t word = words.Code.First;
    for (const auto& mark : block.Marks) {
        WriteCode({word, mark.Word});
        lines_.FlushLine();
        if (mark.Commented)
            lines_.Comment(scan_.Functions[mark.Row].Name);
        word = mark.Word;
    }
    WriteCode({word, words.Code.End});
    WriteWords(words.Appended);
    lines_.CloseBlock();
    output_.Sink().BlockEnds(index, output_.Length());
}

void WordWriter::Separate()
{
    lines_.Separate();
}

// The word loop: every word of the text passes here.
void WordWriter::WriteCode(WordRange range)
{
    reader_.Seek(scan_.FileOffsetOf(range.First));
    for (std::uint64_t word = range.First; word < range.End;) {
        Word line[WordsPerLine];
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(lines_.LineRoom(), range.End - word));
        for (std::size_t i = 0; i < count; ++i, ++word) {
            line[i] = reader_.ReadHexWord();
            if (patch_ != patchesEnd_ && patch_->Word == word)
                line[i] = (patch_++)->Value;
        }
        lines_.AppendWords({line, count});
    }
}

void WordWriter::WriteWords(std::span<const Word> words)
{
    while (!words.empty()) {
        const auto count = std::min(lines_.LineRoom(), words.size());
        lines_.AppendWords(words.first(count));
        words = words.subspan(count);
    }
}

} // namespace

void WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                 std::span<const BlockWords> words, ListingPane& listing, OutputText& output)
{
    WordWriter writer(source, scan, listing, output);
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i) {
        if (i > 0)
            writer.Separate();
        writer.Write(i, plan.Blocks[i], words[i]);
    }
    output.Append(LineBreak);
}

} // namespace divevavavozo
