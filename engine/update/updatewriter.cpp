#include "engine/update/updatewriter.h"

#include "engine/common/platform.h"

#include <cstring>
#include <utility>

namespace divevavavozo {

UpdateWriter::UpdateWriter(const ProgramFile& program, BlockLayout layout, std::vector<std::string> names)
    : layout_(std::move(layout)), names_(std::move(names)), destination_(program.Name(), {}),
      splice_(layout_, program.Bytes(),
              [this](std::string_view piece) {
                  Gather(piece);
                  return true;
              }),
      comparisons_(names_.size())
{
    gathered_.Prepare(TextPieceSize);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (layout_.Replaces[i] != BlockLayout::Added)
            comparisons_[i].emplace(program.Bytes(), program.Blocks().Blocks[layout_.Replaces[i]], layout_.LineEnd);
    }
    needed_ = splice_.NextBlock();
}

void UpdateWriter::Gather(std::string_view bytes)
{
    if (gathered_.View().size() + bytes.size() > gathered_.Capacity())
        HandOver();
    // A stretch larger than a piece goes on as it is.
    if (bytes.size() > gathered_.Capacity()) {
        destination_.WriteEncoded(bytes);
        return;
    }
    const std::size_t size = gathered_.View().size();
    std::memcpy(gathered_.Data() + size, bytes.data(), bytes.size());
    gathered_.Resize(size + bytes.size());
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
    for (std::size_t i = 0; i < names_.size(); ++i)
        same[i] = comparisons_[i] && comparisons_[i]->Same();
    HandOver();
    return program.Replace(JudgedUpdate(std::move(layout_), program.Blocks(), names_, same), destination_);
}

} // namespace divevavavozo
