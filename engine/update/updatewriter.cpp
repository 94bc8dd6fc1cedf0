#include "engine/update/updatewriter.h"

#include "engine/common/platform.h"

#include <utility>

namespace divevavavozo {

UpdateWriter::UpdateWriter(ProgramFile& program, BlockLayout layout, std::vector<std::string> names)
    : program_(program), layout_(std::move(layout)), names_(std::move(names)), destination_(program.Name(), {}),
      splice_(layout_, program, [this](std::string_view bytes) { return Gather(bytes); }),
      comparisons_(names_.size())
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (layout_.Replaces[i] != BlockLayout::Added)
            comparisons_[i].emplace(program, program.Blocks().Blocks[layout_.Replaces[i]], layout_.LineEnd);
    }
    needed_ = splice_.NextBlock();
}

bool UpdateWriter::Gather(std::string_view bytes)
{
    gathered_.append(bytes);
    if (gathered_.size() >= TextPieceSize) {
        destination_.WriteEncoded(gathered_);
        gathered_.clear();
    }
    return true;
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

Result<std::vector<std::string>> UpdateWriter::Finish()
{
    std::vector<bool> same(names_.size(), false);
    bool read = splice_.Going();
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const auto sameBytes = comparisons_[i] ? comparisons_[i]->Same() : std::optional<bool>(false);
        read = read && sameBytes.has_value();
        same[i] = sameBytes.value_or(false);
    }
    if (!read)
        return program_.NothingWritten(Failure{"it could not be read again"});
    destination_.WriteEncoded(gathered_);
    return program_.Replace(JudgedUpdate(std::move(layout_), program_.Blocks(), names_, same), destination_);
}

} // namespace divevavavozo
