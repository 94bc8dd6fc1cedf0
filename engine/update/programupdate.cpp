/*
 * Plans how new blocks go into a program: each replaces the block of the same folded name or is
 * added, and blocks without a counterpart stay. LayOutBlocks does the matching and keeps it in
 * both directions, by new block and by old. Comparing the bytes then gives one flag for each new
 * block, from which JudgedUpdate derives the messages and whether anything changes. UpdateBlocks
 * runs these steps for blocks held whole, and WriteUpdatedProgram follows the same layout to write
 * the result.
 */
#include "engine/update/programupdate.h"

#include "engine/common/shares.h"
#include "engine/delivery/codepage.h"
#include "engine/text/textformat.h"
#include "engine/update/blockbytes.h"
#include "engine/update/foldednameindex.h"
#include "engine/update/splicewriter.h"

#include <algorithm>
#include <optional>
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
    // Compared byte for byte, although the matching folds names: a block Main replaced by MAIN is
    // told as "replaced Main by MAIN".
    if (oldName == newName)
        return "replaced " + MessageName(newName);
    return "replaced " + MessageName(oldName) + " by " + MessageName(newName);
}

constexpr std::size_t NamesWorthAThread = std::size_t{1} << 14;

// Which block of the program each new block replaces, if any.
Result<std::vector<std::size_t>> MatchBlocks(const BasicBlocks& old, const FoldedNameIndex& oldByName,
                                             PackedNames::View names)
{
    // Compared in the program's code page, which takes no more bytes than UTF-8.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        bytes += names[i].size();
    const PackedNames freshFolded = PackedNames::Folded(names.size(), bytes, [&](std::size_t i, const auto& append) {
        EncodeToCodePage(names[i], [&append](std::string_view piece) {
            append(piece);
            return true;
        });
    });
    // Only the names before the conversion's first repeated one are matched.
    const FoldedNameIndex::Places repeat = FoldedNameIndex(freshFolded.Names()).FirstRepeat();
    // For the names A, B, a the repeat has places 0 and 2, so only A and B are matched. Without a
    // repeat all are.
    const std::size_t matched = repeat.First == FoldedNameIndex::None ? names.size() : repeat.Second;
    std::vector<std::size_t> replaces(names.size(), BlockLayout::Added);
    std::optional<Failure> unclear;
    oldByName.FindAll(freshFolded.Names().First(matched), [&](std::size_t i, const FoldedNameIndex::Places* found) {
        // FindAll cannot be stopped from here, so once a match is unclear the remaining names are
        // passed over and the first failure is the one told.
        if (!found || unclear)
            return;
        // A name the program holds twice matters only here, when a new block asks for it;
        // otherwise both blocks are simply left.
        if (found->Second != FoldedNameIndex::None) {
            const BlockSpan& first = old.Blocks[found->First];
            const BlockSpan& second = old.Blocks[found->Second];
            unclear = Failure{"a second block named " + MessageName(second.Name) + " (the first is on line " +
                                  std::to_string(first.HeaderLine) + "); it is unclear which one " +
                                  MessageName(names[i]) + " replaces",
                              second.HeaderLine};
            return;
        }
        replaces[i] = found->First;
    });
    // Goes before the repeated name, since it concerns a name that stands earlier in the
    // conversion.
    if (unclear)
        return *unclear;
    if (repeat.First != FoldedNameIndex::None)
        return Failure{"the conversion makes two blocks named " + MessageName(names[repeat.First]) +
                       ", which the program cannot tell apart"};
    return replaces;
}

// By the program's block: the new block that replaces it, or Added.
std::vector<std::size_t> ReplacementOf(const BasicBlocks& old, std::span<const std::size_t> replaces)
{
    std::vector<std::size_t> replacement(old.Blocks.size(), BlockLayout::Added);
    // No two new blocks claim the same old one, because a repeated name has already failed in
    // MatchBlocks. With three old blocks, replaces {2, Added} becomes {Added, Added, 0}.
    for (std::size_t i = 0; i < replaces.size(); ++i) {
        if (replaces[i] != BlockLayout::Added)
            replacement[replaces[i]] = i;
    }
    return replacement;
}

} // namespace

// The index holds its own folded copies of the names, but its places are positions in
// `old.Blocks`, so they fit only as long as that list keeps its order.
FoldedNameIndex BlocksByName(const BasicBlocks& old)
{
    std::size_t bytes = 0;
    for (const BlockSpan& block : old.Blocks)
        bytes += block.Name.size();
    return FoldedNameIndex(PackedNames::Folded(old.Blocks.size(), bytes, [&](std::size_t i, const auto& append) {
        append(old.Blocks[i].Name);
    }));
}

Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, PackedNames::View names)
{
    return LayOutBlocks(old, BlocksByName(old), names);
}

Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, const FoldedNameIndex& oldByName, PackedNames::View names)
{
    auto replaces = MatchBlocks(old, oldByName, names);
    if (!replaces)
        return replaces.Error();
    BlockLayout layout;
    // A program without a single line end gets that of the new texts.
    layout.LineEnd = old.FirstLineEnd.empty() ? std::string(LineBreak) : old.FirstLineEnd;
    layout.Replaces = std::move(*replaces);
    layout.ReplacedBy = ReplacementOf(old, layout.Replaces);
    return layout;
}

// `same` goes by new block and counts only for those that replace one; the messages come in the
// program's order, then those for added blocks in the conversion's.
BlockUpdate JudgedUpdate(BlockLayout layout, const BasicBlocks& old, PackedNames::View names,
                         const std::vector<bool>& same)
{
    BlockUpdate update{std::move(layout), false, {}};
    // Taken from `update`, as `layout` has been moved from by now.
    const std::vector<std::size_t>& replacement = update.ReplacedBy;
    // A sentence a block of the program: 200,000 of them on several threads.
    update.Done.resize(old.Blocks.size());
    // Each share writes only its own elements of the list sized beforehand, so the threads need no
    // lock.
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
    // Run on one thread after the shares, because it lengthens the list and sets the one flag they
    // would otherwise contend for.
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

Result<BlockUpdate> UpdateBlocks(std::string_view program, const BasicBlocks& old, std::span<const NewBlock> blocks)
{
    PackedNames packed;
    for (const NewBlock& block : blocks)
        packed.Add(block.Name);
    // Taken after the last Add, which may move the bytes; `packed` must outlive every use of the
    // view.
    const PackedNames::View names = packed.Names();
    auto layout = LayOutBlocks(old, names);
    if (!layout)
        return layout.Error();
    std::vector<bool> same(blocks.size(), false);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // There is no old block to compare with; the flag stays false, and JudgedUpdate asks for
        // Added before it looks at the flag.
        if (layout->Replaces[i] == BlockLayout::Added)
            continue;
        same[i] = SameBytes(blocks[i].Text, layout->LineEnd, program, old.Blocks[layout->Replaces[i]]);
    }
    return JudgedUpdate(std::move(*layout), old, names, same);
}

bool WriteUpdatedProgram(const BlockLayout& layout, const BasicBlocks& old, std::string_view program,
                         std::span<const NewBlock> blocks, const ByteSink& sink)
{
    SpliceWriter writer(layout, old, program, sink);
    // The writer says which new block's text comes next, so the order is not that of `blocks`.
    while (const auto block = writer.NextBlock())
        writer.WriteText(blocks[*block].Text);
    return writer.Going();
}

std::string UpdatedProgram(const BlockLayout& layout, const BasicBlocks& old, std::string_view program,
                           std::span<const NewBlock> blocks)
{
    std::string bytes;
    // This sink takes every piece, so the result is not looked at.
    WriteUpdatedProgram(layout, old, program, blocks, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

} // namespace divevavavozo
