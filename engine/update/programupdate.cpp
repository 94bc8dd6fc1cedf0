#include "engine/update/programupdate.h"

#include "engine/update/basicblocks.h"
#include "engine/text/textformat.h"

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

BlocksByName IndexByName(const std::vector<BlockSpan>& blocks)
{
    BlocksByName index;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        index[FoldedName(blocks[i].Name)].push_back(i);
    return index;
}

// Which new block replaces which block of the program, and which are added.
struct Matching {
    std::optional<std::string> Refusal;
    std::vector<const BlockSpan*> ReplacementOf; // by the program's block
    std::vector<const BlockSpan*> Added;
};

// A refusal when the program or the new text holds two blocks that a new
// block's name could mean.
std::optional<std::string> Ambiguity(const BlockSpan& block, const BlocksByName& oldByName,
                                     const BlocksByName& freshByName, const BasicBlocks& old)
{
    const std::string folded = FoldedName(block.Name);
    if (freshByName.at(folded).size() > 1)
        return "the conversion makes two blocks named " + Named(block.Name) + ", which the program cannot tell apart";
    const auto found = oldByName.find(folded);
    if (found == oldByName.end() || found->second.size() < 2)
        return std::nullopt;
    const BlockSpan& first = old.Blocks[found->second[0]];
    const BlockSpan& second = old.Blocks[found->second[1]];
    return "line " + std::to_string(second.HeaderLine) + ": a second block named " + Named(second.Name) +
           " (the first is on line " + std::to_string(first.HeaderLine) + "); it is unclear which one " +
           Named(block.Name) + " replaces";
}

Matching MatchBlocks(const BasicBlocks& old, const BasicBlocks& fresh)
{
    Matching matching;
    matching.ReplacementOf.assign(old.Blocks.size(), nullptr);
    const BlocksByName oldByName = IndexByName(old.Blocks);
    const BlocksByName freshByName = IndexByName(fresh.Blocks);
    for (const BlockSpan& block : fresh.Blocks) {
        if ((matching.Refusal = Ambiguity(block, oldByName, freshByName, old)))
            return matching;
        const auto found = oldByName.find(FoldedName(block.Name));
        if (found == oldByName.end())
            matching.Added.push_back(&block);
        else
            matching.ReplacementOf[found->second[0]] = &block;
    }
    return matching;
}

std::string_view Span(std::string_view text, const BlockSpan& block)
{
    return text.substr(block.Start, block.End - block.Start);
}

// The program with its matched blocks replaced and every other byte kept.
void SpliceReplacements(std::string_view program, std::string_view newText, const BasicBlocks& old,
                        const Matching& matching, std::string_view lineEnd, BlockUpdate& update)
{
    std::string& out = update.Program;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < old.Blocks.size(); ++i) {
        const BlockSpan& block = old.Blocks[i];
        out.append(program.substr(copied, block.Start - copied));
        copied = block.End;
        const BlockSpan* replacement = matching.ReplacementOf[i];
        if (!replacement) {
            out.append(Span(program, block));
            update.Done.push_back("left " + Named(block.Name) + " (line " + std::to_string(block.HeaderLine) +
                                  ") as it was");
            continue;
        }
        const std::size_t at = out.size();
        AppendWithLineEnds(out, Span(newText, *replacement), lineEnd);
        update.Done.push_back(std::string_view(out).substr(at) == Span(program, block)
                                  ? Named(replacement->Name) + " is already up to date"
                                  : ReplacedText(block.Name, replacement->Name));
    }
    out.append(program.substr(copied));
}

// The new blocks at the end, each after a "'" line; a program without a
// final line end keeps lacking one.
void AppendAdded(std::string_view newText, const BasicBlocks& old, const Matching& matching,
                 std::string_view lineEnd, BlockUpdate& update)
{
    if (matching.Added.empty())
        return;
    std::string& out = update.Program;
    if (!old.EndsWithLineEnd)
        out.append(lineEnd);
    for (const BlockSpan* block : matching.Added) {
        out.append("'");
        out.append(lineEnd);
        AppendWithLineEnds(out, Span(newText, *block), lineEnd);
        out.append(lineEnd);
        update.Done.push_back("added " + Named(block->Name));
    }
    if (!old.EndsWithLineEnd)
        out.resize(out.size() - lineEnd.size());
}

} // namespace

BlockUpdate UpdateBlocks(std::string_view program, std::string_view newText)
{
    const BasicBlocks old = FindBlocks(program);
    if (old.Refusal)
        return Refused(*old.Refusal);
    const BasicBlocks fresh = FindBlocks(newText);
    if (fresh.Refusal)
        return Refused("the converted text, " + *fresh.Refusal);
    const Matching matching = MatchBlocks(old, fresh);
    if (matching.Refusal)
        return Refused(*matching.Refusal);

    const std::string_view lineEnd = old.FirstLineEnd.empty() ? LineBreak : old.FirstLineEnd;
    BlockUpdate update;
    update.Program.reserve(program.size() + newText.size());
    SpliceReplacements(program, newText, old, matching, lineEnd, update);
    AppendAdded(newText, old, matching, lineEnd, update);
    update.Changed = update.Program != program;
    return update;
}

} // namespace divevavavozo
