/*
 * Turns block views into the lines of the output text. For each block, the code words are fetched,
 * changed words are put in their place, and the result goes to BlockLines at most a line's worth
 * at a time. The block's marks break that run of words, and the appended words come last.
 * WriteBlocks chooses between one pass on the caller's thread and runs on several, and adds the
 * closing line break either way.
 */
#include "engine/text/wordwriter.h"

#include "engine/common/shares.h"
#include "engine/text/blocklines.h"
#include "engine/text/textruns.h"

#include <algorithm>

namespace divevavavozo {

namespace {

class WordWriter {
public:
    WordWriter(ListingPane& listing, OutputText& output) : output_(output), lines_(listing, output) {}

    void Write(std::size_t index, const BlockView& block);
    // The "'" line between two blocks.
    void Separate();

private:
    void WriteCode(const BlockView& block, std::size_t first, std::size_t end);
    void WriteWords(std::span<const Word> words);

    OutputText& output_;
    BlockLines lines_;
    const WordPatch* patch_ = nullptr; // the next changed word
    const WordPatch* patchesEnd_ = nullptr;
};

void WordWriter::Write(std::size_t index, const BlockView& block)
{
    // One pass over the changed words serves all the WriteCode calls of the block, so marks and
    // patches must both come in ascending word order; a patch whose word is passed over would hold
    // up those after it.
    patch_ = block.Patches.data();
    patchesEnd_ = patch_ + block.Patches.size();
    output_.Sink().BlockStarts(index, output_.Length() + LineBreak.size());
    lines_.OpenBlock(block.Name, block.Offset);
    std::size_t word = 0;
    for (const auto& mark : block.Marks) {
        WriteCode(block, word, mark.Word);
        lines_.FlushLine();
        if (mark.Commented)
            lines_.Comment(mark.Name);
        word = mark.Word;
    }
    WriteCode(block, word, block.CodeWords());
    WriteWords(block.Appended);
    lines_.CloseBlock();
    output_.Sink().BlockEnds(index, output_.Length());
}

void WordWriter::Separate()
{
    lines_.Separate();
}

// The word loop: every word of the text passes here.
void WordWriter::WriteCode(const BlockView& block, std::size_t first, std::size_t end)
{
    const std::uint8_t* bytes = block.Code.data();
    for (std::size_t word = first; word < end;) {
        Word line[WordsPerLine];
        const std::size_t count = std::min(lines_.LineRoom(), end - word);
        for (std::size_t i = 0; i < count; ++i, ++word) {
            line[i] = Word(LoadLittleEndian(bytes + 4 * word));
            // A patch counts words from the same origin as CodeStart, not from the block: with
            // CodeStart 100, a patch for word 103 replaces the block's word 3, read from byte 12.
            if (patch_ != patchesEnd_ && patch_->Word == block.CodeStart + word)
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

void WriteBlockRange(const BlockViews& blocks, std::size_t first, std::size_t end, ListingPane& listing,
                     OutputText& output)
{
    WordWriter writer(listing, output);
    for (std::size_t i = first; i < end; ++i) {
        // The test is for the text's first block, not the range's, so that ranges printed apart
        // join up with every "'" line in place.
        if (i > 0)
            writer.Separate();
        writer.Write(i, blocks.View(i));
    }
}

void WriteBlocks(const BlockViews& blocks, ListingPane& listing, OutputText& output)
{
    // The listing's lines keep their order only on one thread.
    const std::size_t threads =
        listing.Shows() ? 1 : std::min(ThreadsWorth(blocks.Count(), BlocksWorthAThread), PrintersAtMost);
    if (threads > 1)
        WriteBlocksInRuns(blocks, output, TextRunShape{.Threads = threads});
    else
        WriteBlockRange(blocks, 0, blocks.Count(), listing, output);
    output.Append(LineBreak);
}

} // namespace divevavavozo
