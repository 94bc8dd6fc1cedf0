#include "engine/text/wordwriter.h"

#include "engine/text/blocklines.h"

#include <algorithm>

namespace divevavavozo {

namespace {

// Fills data lines with `words`, as many as each line has room for.
void WriteWords(BlockLines& lines, std::span<const Word> words)
{
    while (!words.empty()) {
        const auto count = std::min(lines.LineRoom(), words.size());
        lines.AppendWords(words.first(count));
        words = words.subspan(count);
    }
}

TextExtent WriteBlock(BlockLines& lines, OutputText& output, const Block& block, std::span<const Word> words,
                      const FunctionTable& functions)
{
    TextExtent extent;
    extent.Start = output.Length() + LineBreak.size();
    lines.OpenBlock(block.Name, block.Offset);
    std::size_t written = 0;
    for (const auto& mark : block.Marks) {
        const auto at = static_cast<std::size_t>(mark.Word - block.Words.First);
        WriteWords(lines, words.subspan(written, at - written));
        lines.FlushLine();
        if (mark.Commented)
            lines.Comment(functions[mark.Row].Name);
        written = at;
    }
    WriteWords(lines, words.subspan(written));
    lines.CloseBlock();
    extent.End = output.Length();
    return extent;
}

} // namespace

std::vector<TextExtent> WriteBlocks(const BlockPlan& plan, std::span<const BlockWords> words,
                                    const FunctionTable& functions, ListingPane& listing, OutputText& output)
{
    BlockLines lines(listing, output);
    std::vector<TextExtent> extents;
    extents.reserve(plan.Blocks.size());
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i) {
        if (i > 0)
            lines.Separate();
        extents.push_back(WriteBlock(lines, output, plan.Blocks[i], words[i].Words, functions));
    }
    output.Append(LineBreak);
    return extents;
}

} // namespace divevavavozo
