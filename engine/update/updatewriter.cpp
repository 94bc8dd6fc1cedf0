#include "engine/update/updatewriter.h"

#include "engine/common/platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace divevavavozo {

UpdateWriter::UpdateWriter(const std::string& program, const ProgramBytes& bytes, std::string lineEnd,
                           std::vector<std::string> names)
    : bytes_(bytes), layout_{{}, std::move(lineEnd), {}}, names_(std::move(names)), destination_(program, {}),
      splice_(layout_, bytes, [this](std::string_view piece) { return Gather(piece); }),
      comparisons_(names_.size())
{
    gathered_.Prepare(TextPieceSize);
}

void UpdateWriter::Replace(std::size_t fresh, const BlockSpan& old, std::span<const SplicePiece> pieces)
{
    layout_.Pieces.insert(layout_.Pieces.end(), pieces.begin(), pieces.end());
    comparisons_[fresh].emplace(bytes_, old, layout_.LineEnd);
    if (!needed_)
        needed_ = splice_.NextBlock();
}

bool UpdateWriter::Complete(BlockLayout layout, const BasicBlocks& old)
{
    const auto& given = layout_.Pieces;
    if (layout.LineEnd != layout_.LineEnd || layout.Pieces.size() < given.size() ||
        !std::equal(given.begin(), given.end(), layout.Pieces.begin()))
        return false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (layout.Replaces[i] != BlockLayout::Added && !comparisons_[i])
            comparisons_[i].emplace(bytes_, old.Blocks[layout.Replaces[i]], layout_.LineEnd);
    }
    // The line end stays where the comparisons see it.
    layout_.Pieces = std::move(layout.Pieces);
    layout_.Replaces = std::move(layout.Replaces);
    if (!needed_)
        needed_ = splice_.NextBlock();
    return true;
}

bool UpdateWriter::Gather(std::string_view bytes)
{
    if (gathered_.View().size() + bytes.size() > gathered_.Capacity())
        HandOver();
    // A stretch larger than a piece goes on as it is.
    if (bytes.size() > gathered_.Capacity()) {
        destination_.WriteEncoded(bytes);
        return true;
    }
    const std::size_t size = gathered_.View().size();
    std::memcpy(gathered_.Data() + size, bytes.data(), bytes.size());
    gathered_.Resize(size + bytes.size());
    return true;
}

void UpdateWriter::HandOver()
{
    if (!gathered_.View().empty())
        destination_.WriteEncodedOver(gathered_);
    gathered_.Prepare(TextPieceSize);
}

void UpdateWriter::Write(std::string_view text)
{
    splice_.WriteText(text);
    if (auto& comparison = comparisons_[*needed_])
        comparison->Feed(text);
}

void UpdateWriter::BlockDone()
{
    needed_ = splice_.NextBlock();
}

Result<std::vector<std::string>> UpdateWriter::Finish(ProgramFile& program)
{
    std::vector<bool> same(names_.size(), false);
    bool read = splice_.Going();
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const auto sameBytes = comparisons_[i] ? comparisons_[i]->Same() : std::optional<bool>(false);
        read = read && sameBytes.has_value();
        same[i] = sameBytes.value_or(false);
    }
    if (!read)
        return program.NothingWritten(Failure{"it could not be read again"});
    HandOver();
    return program.Replace(JudgedUpdate(std::move(layout_), program.Blocks(), names_, same), destination_);
}

} // namespace divevavavozo
