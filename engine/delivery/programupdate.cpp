/*
 * Merges the blocks of a converted text into the text of a program, matching them by folded name.
 * UpdateBlocks first pairs every new block with an old one or marks it as added, and refuses when
 * a name is ambiguous. Only then does it build the output in one pass over the old blocks, so a
 * refusal carries no half-made program. What lies outside the replaced blocks is copied byte for
 * byte.
 */
#include "delivery/programupdate.h"

#include "delivery/basicblocks.h"
#include "text/textformat.h"

#include <unordered_map>
#include <utility>

namespace divevavavozo {

namespace {

BlockUpdate Refused(std::string why)
{
    BlockUpdate update;
    update.Refusal = std::move(why);
    return update;
}

std::string Named(std::string_view name)
{
    return std::string(name);
}

// The header takes the new name, so a change of case is told too.
std::string ReplacedText(std::string_view oldName, std::string_view newName)
{
    if (oldName == newName)
        return "replaced " + Named(newName);
    return "replaced " + Named(oldName) + " by " + Named(newName);
}

// Where each folded name lies among the blocks.
using BlocksByName = std::unordered_map<std::string, std::vector<std::size_t>>;

// The places under a name rise, so the first two entries are the first two blocks of that name.
BlocksByName IndexByName(const std::vector<BlockSpan>& blocks)
{
    BlocksByName index;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        index[FoldedName(blocks[i].Name)].push_back(i);
    return index;
}

} // namespace

// Both texts are only viewed while the new program is built as a string of its own. Blocks of
// `program` with no counterpart in `newText` are kept, not removed.
BlockUpdate UpdateBlocks(std::string_view program, std::string_view newText)
{
    const BasicBlocks old = FindBlocks(program);
    if (old.Refusal)
        return Refused(*old.Refusal);
    const BasicBlocks fresh = FindBlocks(newText);
    if (fresh.Refusal)
        return Refused("the converted text, " + *fresh.Refusal);

    const BlocksByName oldByName = IndexByName(old.Blocks);
    // Runs parallel to old.Blocks, with null for a block that stays. The pointers lead into
    // fresh.Blocks, which must not change while they are in use.
    std::vector<const BlockSpan*> replacementOf(old.Blocks.size(), nullptr);
    std::vector<const BlockSpan*> added;
    const BlocksByName freshByName = IndexByName(fresh.Blocks);
    for (const BlockSpan& block : fresh.Blocks) {
        const std::string folded = FoldedName(block.Name);
        if (const auto& same = freshByName.at(folded); same.size() > 1) {
            return Refused("the conversion makes two blocks named " + Named(block.Name) +
                           ", which the program cannot tell apart");
        }
        const auto found = oldByName.find(folded);
        if (found == oldByName.end()) {
            added.push_back(&block);
            continue;
        }
        // Two old blocks of one name matter only when a new block wants that name; otherwise both
        // are kept as they were.
        if (found->second.size() > 1) {
            const BlockSpan& first = old.Blocks[found->second[0]];
            const BlockSpan& second = old.Blocks[found->second[1]];
            return Refused("line " + std::to_string(second.HeaderLine) + ": a second block named " +
                           Named(second.Name) + " (the first is on line " + std::to_string(first.HeaderLine) +
                           "); it is unclear which one " + Named(block.Name) + " replaces");
        }
        replacementOf[found->second[0]] = &block;
    }

    // New blocks take the program's own line end, or LineBreak when the program has no line end to
    // go by.
    const std::string_view lineEnd = old.FirstLineEnd.empty() ? LineBreak : old.FirstLineEnd;
    BlockUpdate update;
    std::string& out = update.Program;
    out.reserve(program.size() + newText.size());
    // Everything in `program` before this offset has been dealt with. With a block from 10 to 50,
    // bytes 0 to 9 are copied, the block or its replacement follows, and the offset becomes 50.
    // This relies on blocks that come in order and do not overlap.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < old.Blocks.size(); ++i) {
        const BlockSpan& block = old.Blocks[i];
        const std::string_view before = program.substr(block.Start, block.End - block.Start);
        out.append(program.substr(copied, block.Start - copied));
        copied = block.End;
        const BlockSpan* replacement = replacementOf[i];
        if (!replacement) {
            out.append(before);
            update.Done.push_back("left " + Named(block.Name) + " (line " + std::to_string(block.HeaderLine) +
                                  ") as it was");
            continue;
        }
        const std::size_t at = out.size();
        AppendWithLineEnds(out, newText.substr(replacement->Start, replacement->End - replacement->Start), lineEnd);
        // Compared after the line ends were adapted, so a block that differs from the new text in
        // these alone counts as up to date.
        update.Done.push_back(std::string_view(out).substr(at) == before
                                  ? Named(replacement->Name) + " is already up to date"
                                  : ReplacedText(block.Name, replacement->Name));
    }
    out.append(program.substr(copied));

    if (!added.empty()) {
        // A program without a final line end keeps lacking one.
        if (!old.EndsWithLineEnd)
            out.append(lineEnd);
        for (const BlockSpan* block : added) {
            out.append("'");
            out.append(lineEnd);
            AppendWithLineEnds(out, newText.substr(block->Start, block->End - block->Start), lineEnd);
            out.append(lineEnd);
            update.Done.push_back("added " + Named(block->Name));
        }
        // Takes back the line end after the last added block. A program "A" that gains block "B"
        // goes from A, end, ', end, B, end to the same without the last end.
        if (!old.EndsWithLineEnd)
            out.resize(out.size() - lineEnd.size());
    }
    update.Changed = out != program;
    return update;
}

} // namespace divevavavozo
