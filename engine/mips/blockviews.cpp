/*
 * Builds a block's view from the plan and the source bytes, adding the changed and appended words
 * once there are any.
 */
#include "engine/mips/blockviews.h"

namespace divevavavozo {

BlockView PlannedBlockViews::View(std::size_t index) const
{
    const Block& block = plan_.Blocks[index];
    BlockView view;
    view.Name = block.Name;
    view.Offset = block.Offset;
    view.Code = scan_.BytesOf(source_, block.Words);
    view.CodeStart = block.Words.First;
    view.Marks = plan_.MarksOf(block);
    // When not empty, words_ must run parallel to the plan's blocks.
    if (!words_.empty()) {
        view.Patches = words_[index].Changes().Patches;
        view.Appended = words_[index].Changes().Appended;
    }
    return view;
}

} // namespace divevavavozo
