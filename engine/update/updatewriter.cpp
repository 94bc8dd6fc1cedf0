/*
 * Streams an updated program through one buffer into the destination file and notes for each
 * replacement whether it repeats the old bytes. The constructor already writes up to the first
 * needed block; Write and BlockDone then take turns until none is needed, and Finish completes the
 * file.
 */
#include "engine/update/updatewriter.h"

#include "engine/common/platform.h"

#include <cstring>
#include <utility>

namespace divevavavozo {

UpdateWriter::UpdateWriter(const ProgramFile& program, BlockLayout layout, PackedNames names)
    : program_(program), layout_(std::move(layout)), names_(std::move(names)),
      destination_(std::in_place, program.Name(), std::filesystem::path()),
      splice_(layout_, program.Blocks(), program.Bytes(),
              [this](std::string_view piece) {
                  Gather(piece);
                  return true;
              }),
      same_(names_.size(), false)
{
    // The buffer must be ready first, as NextBlock makes the splice write through Gather.
    gathered_.Prepare(TextPieceSize);
    NextBlock();
}

void UpdateWriter::NextBlock()
{
    needed_ = splice_.NextBlock();
    comparison_.reset();
    if (needed_ && layout_.Replaces[*needed_] != BlockLayout::Added)
        comparison_.emplace(program_.Bytes(), program_.Blocks().Blocks[layout_.Replaces[*needed_]], layout_.LineEnd);
}

void UpdateWriter::Gather(std::string_view bytes)
{
    // Earlier bytes leave first, so that a large stretch written directly cannot overtake them.
    if (gathered_.View().size() + bytes.size() > gathered_.Capacity())
        HandOver();
    // A stretch larger than a piece goes on as it is.
    if (bytes.size() > gathered_.Capacity()) {
        destination_->WriteEncoded(bytes);
        return;
    }
    const std::size_t size = gathered_.View().size();
    std::memcpy(gathered_.Data() + size, bytes.data(), bytes.size());
    gathered_.Resize(size + bytes.size());
}

void UpdateWriter::HandOver()
{
    if (!gathered_.View().empty())
        destination_->WriteEncodedOver(gathered_);
    gathered_.Prepare(TextPieceSize);
}

void UpdateWriter::Write(std::string_view text)
{
    splice_.WriteText(text);
    if (comparison_)
        comparison_->Feed(text);
}

void UpdateWriter::BlockDone()
{
    // The verdict is taken before NextBlock, which resets the comparison and moves needed_ on.
    if (comparison_)
        same_[*needed_] = comparison_->Same();
    NextBlock();
}

Result<std::vector<std::string>> UpdateWriter::Finish(ProgramFile& program)
{
    // The last partial piece must be in the file before Replace gets it. The layout is moved out
    // next, so the writer takes no more blocks.
    HandOver();
    auto done =
        program.Replace(JudgedUpdate(std::move(layout_), program.Blocks(), names_.Names(), same_), *destination_);
    destination_.reset();
    return done;
}

} // namespace divevavavozo
