#include "engine/update/programupdate.h"

#include "engine/common/platform.h"
#include "engine/delivery/codepage.h"
#include "engine/text/textformat.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace divevavavozo {

namespace {

// How a message names a block; the conversion may make one without a name.
std::string Named(std::string_view name)
{
    return name.empty() ? std::string("the block without a name") : std::string(name);
}

// The header takes the new name, so a change of case is told too.
std::string ReplacedText(std::string_view oldName, std::string_view newName)
{
    if (oldName == newName)
        return "replaced " + Named(newName);
    return "replaced " + Named(oldName) + " by " + Named(newName);
}

std::string InCodePage(std::string_view utf8)
{
    std::string bytes;
    EncodeToCodePage(utf8, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

// The new block's bytes as the program holds them: its CR LF made the
// program's line end, in the code page.
bool WriteBlockBytes(std::string_view text, std::string_view lineEnd, const ByteSink& sink)
{
    if (lineEnd == LineBreak)
        return EncodeToCodePage(text, sink);
    std::string piece;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(LineBreak, start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        piece.append(text.substr(start, stop - start));
        start = stop;
        if (end != std::string_view::npos) {
            piece.append(lineEnd);
            start += LineBreak.size();
        }
        if (piece.size() >= TextPieceSize) {
            if (!EncodeToCodePage(piece, sink))
                return false;
            piece.clear();
        }
    }
    return piece.empty() || EncodeToCodePage(piece, sink);
}

// Compares the text's bytes as the program holds them with the program's
// from `at` up to `end`, piece by piece, so that not even a large block is
// held twice; moves `at` past them. Nothing when the program could not be
// read.
std::optional<bool> SameAt(std::string_view text, std::string_view lineEnd, const ProgramBytes& program,
                           std::size_t& at, std::size_t end)
{
    bool unreadable = false;
    const bool same = WriteBlockBytes(text, lineEnd, [&](std::string_view piece) {
        const std::size_t size = piece.size();
        if (size > end - at)
            return false;
        bool equal = true;
        const bool read = program.Read(at, size, [&](std::string_view bytes) {
            equal = piece.starts_with(bytes);
            piece.remove_prefix(bytes.size());
            return equal;
        });
        unreadable = equal && !read;
        at += size;
        return equal && read;
    });
    if (unreadable)
        return std::nullopt;
    return same;
}

// A replaced block mostly differs from the old one within its first lines,
// which are compared alone first, so that the rest is seldom encoded or read.
constexpr std::size_t FirstStretch = 1024;

// Nothing when the program could not be read.
std::optional<bool> SameBytes(std::string_view text, std::string_view lineEnd, const ProgramBytes& program,
                              const BlockSpan& old)
{
    // Parted after a line end, which a line end of the program replaces whole.
    const std::size_t cut = text.find(LineBreak, std::min(text.size(), FirstStretch));
    const std::size_t split = cut == std::string_view::npos ? text.size() : cut + LineBreak.size();
    std::size_t at = old.Start;
    for (const std::string_view part : {text.substr(0, split), text.substr(split)}) {
        const auto same = SameAt(part, lineEnd, program, at, old.End);
        if (!same || !*same)
            return same;
    }
    return at == old.End;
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
    static constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::vector<std::size_t> ReplacementOf; // by the program's block: a new block, or None
    std::vector<std::size_t> Added;
};

Result<Matching> MatchBlocks(const BasicBlocks& old, std::span<const NewBlock> blocks)
{
    Matching matching;
    matching.ReplacementOf.assign(old.Blocks.size(), Matching::None);
    const BlocksByName oldByName = IndexByName(old.Blocks);
    std::unordered_map<std::string, std::size_t> freshByName;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string folded = FoldedName(InCodePage(blocks[i].Name));
        if (const auto [first, fresh] = freshByName.emplace(folded, i); !fresh)
            return Failure{"the conversion makes two blocks named " + Named(blocks[first->second].Name) +
                           ", which the program cannot tell apart"};
        const auto found = oldByName.find(folded);
        if (found == oldByName.end()) {
            matching.Added.push_back(i);
            continue;
        }
        if (found->second.size() > 1) {
            const BlockSpan& first = old.Blocks[found->second[0]];
            const BlockSpan& second = old.Blocks[found->second[1]];
            return Failure{"a second block named " + Named(second.Name) + " (the first is on line " +
                               std::to_string(first.HeaderLine) + "); it is unclear which one " +
                               Named(blocks[i].Name) + " replaces",
                           second.HeaderLine};
        }
        matching.ReplacementOf[found->second[0]] = i;
    }
    return matching;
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
Result<void> SpliceReplacements(const ProgramBytes& program, std::span<const NewBlock> blocks, const BasicBlocks& old,
                                const Matching& matching, BlockUpdate& update)
{
    std::size_t copied = 0;
    for (std::size_t i = 0; i < old.Blocks.size(); ++i) {
        const BlockSpan& block = old.Blocks[i];
        const std::size_t replacement = matching.ReplacementOf[i];
        if (replacement == Matching::None) {
            update.Done.push_back("left " + Named(block.Name) + " (line " + std::to_string(block.HeaderLine) +
                                  ") as it was");
            continue;
        }
        AddProgram(update.Pieces, copied, block.Start);
        copied = block.End;
        update.Pieces.push_back({SplicePiece::Kind::Block, replacement, 0});
        const NewBlock& fresh = blocks[replacement];
        const auto same = SameBytes(fresh.Text, update.LineEnd, program, block);
        if (!same)
            return Failure{"it could not be read again"};
        if (*same) {
            update.Done.push_back(Named(fresh.Name) + " is already up to date");
        } else {
            update.Done.push_back(ReplacedText(block.Name, fresh.Name));
            update.Changed = true;
        }
    }
    AddProgram(update.Pieces, copied, old.Size);
    return {};
}

// The new blocks at the end, each after a "'" line; a program without a
// final line end keeps lacking one.
void AppendAdded(std::span<const NewBlock> blocks, const BasicBlocks& old, const Matching& matching,
                 BlockUpdate& update)
{
    if (matching.Added.empty())
        return;
    update.Changed = true;
    auto& pieces = update.Pieces;
    if (!old.EndsWithLineEnd)
        pieces.push_back({SplicePiece::Kind::LineEnd});
    for (const std::size_t i : matching.Added) {
        pieces.push_back({SplicePiece::Kind::Separator});
        pieces.push_back({SplicePiece::Kind::LineEnd});
        pieces.push_back({SplicePiece::Kind::Block, i, 0});
        pieces.push_back({SplicePiece::Kind::LineEnd});
        update.Done.push_back("added " + Named(blocks[i].Name));
    }
    if (!old.EndsWithLineEnd)
        pieces.pop_back();
}

} // namespace

Result<BlockUpdate> UpdateBlocks(std::string_view program, std::span<const NewBlock> blocks)
{
    const auto old = FindBlocks(program);
    if (!old)
        return old.Error();
    return UpdateBlocks(ProgramText(program), *old, blocks);
}

Result<BlockUpdate> UpdateBlocks(const ProgramBytes& program, const BasicBlocks& old,
                                 std::span<const NewBlock> blocks)
{
    auto matching = MatchBlocks(old, blocks);
    if (!matching)
        return matching.Error();

    BlockUpdate update;
    update.LineEnd = old.FirstLineEnd.empty() ? std::string(LineBreak) : old.FirstLineEnd;
    if (auto spliced = SpliceReplacements(program, blocks, old, *matching, update); !spliced)
        return spliced.Error();
    AppendAdded(blocks, old, *matching, update);
    return update;
}

bool WriteUpdatedProgram(const BlockUpdate& update, const ProgramBytes& program, std::span<const NewBlock> blocks,
                         const ProgramSink& sink)
{
    for (const SplicePiece& piece : update.Pieces) {
        bool going = true;
        switch (piece.What) {
        case SplicePiece::Kind::Program:
            going = program.Read(piece.Start, piece.Length, sink);
            break;
        case SplicePiece::Kind::Block:
            going = WriteBlockBytes(blocks[piece.Start].Text, update.LineEnd, sink);
            break;
        case SplicePiece::Kind::Separator:
            going = sink("'");
            break;
        case SplicePiece::Kind::LineEnd:
            going = sink(update.LineEnd);
            break;
        }
        if (!going)
            return false;
    }
    return true;
}

std::string UpdatedProgram(const BlockUpdate& update, std::string_view program, std::span<const NewBlock> blocks)
{
    std::string bytes;
    WriteUpdatedProgram(update, ProgramText(program), blocks, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

} // namespace divevavavozo
