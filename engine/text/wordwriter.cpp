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

void WriteBlock(BlockLines& lines, const Block& block, std::span<const Word> words, const FunctionTable& functions,
                bool last)
{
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
    lines.CloseBlock(last);
}

} // namespace

void WriteBlocks(const BlockPlan& plan, std::span<const BlockWords> words, const FunctionTable& functions,
                 ListingPane& listing, OutputText& output)
{
    BlockLines lines(listing, output);
    for (std::size_t i = 0; i < plan.Blocks.size(); ++i)
        WriteBlock(lines, plan.Blocks[i], words[i].Words, functions, i + 1 == plan.Blocks.size());
    output.Append(LineBreak);
}

} // namespace divevavavozo
