#include "engine/update/programupdate.h"

#include "engine/common/shares.h"
#include "engine/delivery/codepage.h"
#include "engine/text/textformat.h"
#include "engine/update/blockbytes.h"
#include "engine/update/foldednameindex.h"
#include "engine/update/splicewriter.h"

#include <algorithm>
#include <utility>

namespace divevavavozo {

namespace {

// How a message names a block; the conversion may make one without a name.
std::string MessageName(std::string_view name)
{
    return name.empty() ? std::string("the block without a name") : std::string(name);
}

// The header takes the new name, so a change of case is told too.
std::string ReplacedText(std::string_view oldName, std::string_view newName)
{
    if (oldName == newName)
        return "replaced " + MessageName(newName);
    return "replaced " + MessageName(oldName) + " by " + MessageName(newName);
}

constexpr std::size_t NamesWorthAThread = std::size_t{1} << 14;

// Which block of the program each new block replaces, if any.
Result<std::vector<std::size_t>> MatchBlocks(const BasicBlocks& old, const FoldedNameIndex& oldByName,
                                             std::span<const std::string> names)
{
    // Compared in the program's code page.
    const FoldedNames freshFolded(names.size(), [&](std::size_t i, const auto& append) {
        EncodeToCodePage(names[i], [&append](std::string_view piece) {
            append(piece);
            return true;
        });
    });
    // Only the names before the conversion's first repeated one are matched.
    const FoldedNameIndex::Places repeat = FoldedNameIndex(freshFolded.Views()).FirstRepeat();
    const std::size_t matched = repeat.First == FoldedNameIndex::None ? names.size() : repeat.Second;
    const auto found = oldByName.FindAll(freshFolded.Views().first(matched));
    std::vector<std::size_t> replaces(names.size(), BlockLayout::Added);
    for (std::size_t i = 0; i < matched; ++i) {
        if (!found[i])
            continue;
        if (found[i]->Second != FoldedNameIndex::None) {
            const BlockSpan& first = old.Blocks[found[i]->First];
            const BlockSpan& second = old.Blocks[found[i]->Second];
            return Failure{"a second block named " + MessageName(second.Name) + " (the first is on line " +
                               std::to_string(first.HeaderLine) + "); it is unclear which one " + MessageName(names[i]) +
                               " replaces",
                           second.HeaderLine};
        }
        replaces[i] = found[i]->First;
    }
    if (repeat.First != FoldedNameIndex::None)
        return Failure{"the conversion makes two blocks named " + MessageName(names[repeat.First]) +
                       ", which the program cannot tell apart"};
    return replaces;
}

// By the program's block: the new block that replaces it, or Added.
std::vector<std::size_t> ReplacementOf(const BasicBlocks& old, const BlockLayout& layout)
{
    std::vector<std::size_t> replacement(old.Blocks.size(), BlockLayout::Added);
    for (std::size_t i = 0; i < layout.Replaces.size(); ++i) {
        if (layout.Replaces[i] != BlockLayout::Added)
            replacement[layout.Replaces[i]] = i;
    }
    return replacement;
}

void AddProgram(std::vector<SplicePiece>& pieces, std::size_t start, std::size_t end)
{
    if (end <= start)
        return;
    // Neighbouring stretches of the program are one.
    if (!pieces.empty() && pieces.back().What == SplicePiece::Kind::Program &&
        pieces.back().Start + pieces.back().Length == start) {
        pieces.back().Length += end - start;
        return;
    }
    pieces.push_back({SplicePiece::Kind::Program, start, end - start});
}

// The program with its matched blocks replaced and every other byte kept.
void SpliceReplacements(const BasicBlocks& old, BlockLayout& layout)
{
    const std::vector<std::size_t> replacement = ReplacementOf(old, layout);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < old.Blocks.size(); ++i) {
        if (replacement[i] == BlockLayout::Added)
            continue;
        AddProgram(layout.Pieces, copied, old.Blocks[i].Start);
        copied = old.Blocks[i].End;
        layout.Pieces.push_back({SplicePiece::Kind::Block, replacement[i], 0});
    }
    AddProgram(layout.Pieces, copied, old.Size);
}

// The new blocks at the end, each after a "'" line; a program without a
// final line end keeps lacking one.
void AppendAdded(const BasicBlocks& old, BlockLayout& layout)
{
    if (std::ranges::find(layout.Replaces, BlockLayout::Added) == layout.Replaces.end())
        return;
    auto& pieces = layout.Pieces;
    if (!old.EndsWithLineEnd)
        pieces.push_back({SplicePiece::Kind::LineEnd});
    for (std::size_t i = 0; i < layout.Replaces.size(); ++i) {
        if (layout.Replaces[i] != BlockLayout::Added)
            continue;
        pieces.push_back({SplicePiece::Kind::Separator});
        pieces.push_back({SplicePiece::Kind::LineEnd});
        pieces.push_back({SplicePiece::Kind::Block, i, 0});
        pieces.push_back({SplicePiece::Kind::LineEnd});
    }
    if (!old.EndsWithLineEnd)
        pieces.pop_back();
}

} // namespace

FoldedNameIndex BlocksByName(const BasicBlocks& old)
{
    return FoldedNameIndex(FoldedNames(old.Blocks.size(),
                                       [&](std::size_t i, const auto& append) { append(old.Blocks[i].Name); }));
}

Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, std::span<const std::string> names)
{
    return LayOutBlocks(old, BlocksByName(old), names);
}

Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, const FoldedNameIndex& oldByName,
                                 std::span<const std::string> names)
{
    auto replaces = MatchBlocks(old, oldByName, names);
    if (!replaces)
        return replaces.Error();
    BlockLayout layout;
    layout.LineEnd = old.FirstLineEnd.empty() ? std::string(LineBreak) : old.FirstLineEnd;
    layout.Replaces = std::move(*replaces);
    // At most a stretch of the program before each replaced block and one
    // after them, and four pieces an added block and a line end: made to
    // size, as 200,000 blocks were a tenth of the layout in copies.
    const auto added = static_cast<std::size_t>(std::ranges::count(layout.Replaces, BlockLayout::Added));
    layout.Pieces.reserve(2 * (layout.Replaces.size() - added) + 4 * added + 2);
    SpliceReplacements(old, layout);
    AppendAdded(old, layout);
    return layout;
}

BlockUpdate JudgedUpdate(BlockLayout layout, const BasicBlocks& old, std::span<const std::string> names,
                         const std::vector<bool>& same)
{
    BlockUpdate update{std::move(layout), false, {}};
    const std::vector<std::size_t> replacement = ReplacementOf(old, update);
    // A sentence a block of the program: 200,000 of them on several threads.
    update.Done.resize(old.Blocks.size());
    ForEachInShares(old.Blocks.size(), NamesWorthAThread, [&](std::size_t i) {
        const BlockSpan& block = old.Blocks[i];
        const std::size_t fresh = replacement[i];
        if (fresh == BlockLayout::Added)
            update.Done[i] = "left " + MessageName(block.Name) + " (line " + std::to_string(block.HeaderLine) +
                             ") as it was";
        else if (same[fresh])
            update.Done[i] = MessageName(names[fresh]) + " is already up to date";
        else
            update.Done[i] = ReplacedText(block.Name, names[fresh]);
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (update.Replaces[i] == BlockLayout::Added) {
            update.Done.push_back("added " + MessageName(names[i]));
            update.Changed = true;
        } else if (!same[i]) {
            update.Changed = true;
        }
    }
    return update;
}

Result<BlockUpdate> UpdateBlocks(std::string_view program, std::span<const NewBlock> blocks)
{
    const auto old = FindBlocks(program);
    if (!old)
        return old.Error();
    return UpdateBlocks(program, *old, blocks);
}

Result<BlockUpdate> UpdateBlocks(std::string_view program, const BasicBlocks& old, std::span<const NewBlock> blocks)
{
    std::vector<std::string> names;
    for (const NewBlock& block : blocks)
        names.emplace_back(block.Name);
    auto layout = LayOutBlocks(old, names);
    if (!layout)
        return layout.Error();
    std::vector<bool> same(blocks.size(), false);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (layout->Replaces[i] == BlockLayout::Added)
            continue;
        same[i] = SameBytes(blocks[i].Text, layout->LineEnd, program, old.Blocks[layout->Replaces[i]]);
    }
    return JudgedUpdate(std::move(*layout), old, names, same);
}

bool WriteUpdatedProgram(const BlockLayout& layout, std::string_view program, std::span<const NewBlock> blocks,
                         const ByteSink& sink)
{
    SpliceWriter writer(layout, program, sink);
    while (const auto block = writer.NextBlock())
        writer.WriteText(blocks[*block].Text);
    return writer.Going();
}

std::string UpdatedProgram(const BlockLayout& layout, std::string_view program, std::span<const NewBlock> blocks)
{
    std::string bytes;
    WriteUpdatedProgram(layout, program, blocks, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

} // namespace divevavavozo
