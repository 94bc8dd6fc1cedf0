/*
 * Copies a program to the sink, leaving a gap for each new block: NextBlock writes the old bytes
 * up to a gap and returns the block, and the caller fills the gap through WriteText before calling
 * again. Replacements come in the old program's order, added blocks after them in their own. Once
 * the sink returns false, going_ stays false and nothing more reaches it.
 */
#include "engine/update/splicewriter.h"

#include "engine/update/blockbytes.h"

namespace divevavavozo {

std::optional<std::size_t> SpliceWriter::NextBlock()
{
    while (going_ && nextOld_ < old_.Blocks.size()) {
        const BlockSpan& block = old_.Blocks[nextOld_];
        const std::size_t fresh = layout_.ReplacedBy[nextOld_++];
        if (fresh == BlockLayout::Added)
            continue;
        Write(program_.substr(copied_, block.Start - copied_));
        // Jumping to the old block's end is what leaves its text out of the next copy.
        copied_ = block.End;
        return going_ ? std::optional(fresh) : std::nullopt;
    }
    const std::size_t count = layout_.Replaces.size();
    if (!endWritten_) {
        endWritten_ = true;
        Write(program_.substr(copied_, old_.Size - copied_));
        added_ = AddedFrom(0);
        // The added blocks start on a line of their own.
        if (added_ < count && !old_.EndsWithLineEnd)
            Write(layout_.LineEnd);
    } else if (givenAdded_) {
        // With Replaces {Added, 0, Added}, block 1 came first as the replacement, then 0; from 1
        // on this finds 2, and after that 3, the count, which ends the program.
        added_ = AddedFrom(added_ + 1);
        // A program without a final line end keeps lacking one.
        if (added_ < count || old_.EndsWithLineEnd)
            Write(layout_.LineEnd);
    }
    givenAdded_ = added_ < count;
    if (!givenAdded_)
        return std::nullopt;
    Write("'");
    Write(layout_.LineEnd);
    return going_ ? std::optional(added_) : std::nullopt;
}

std::size_t SpliceWriter::AddedFrom(std::size_t from) const
{
    while (from < layout_.Replaces.size() && layout_.Replaces[from] != BlockLayout::Added)
        ++from;
    return from;
}

void SpliceWriter::Write(std::string_view bytes)
{
    if (going_ && !bytes.empty())
        going_ = sink_(bytes);
}

void SpliceWriter::WriteText(std::string_view text)
{
    if (going_)
        going_ = WriteBlockBytes(text, layout_.LineEnd, sink_);
}

} // namespace divevavavozo
