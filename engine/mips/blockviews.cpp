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
    const auto marks = plan_.MarksOf(block);
    view.Marks.reserve(marks.size());
    for (const BlockMark& mark : marks)
        view.Marks.push_back({static_cast<std::size_t>(mark.Word - block.Words.First), mark.Commented, mark.Name});
    if (!words_.empty()) {
        view.Patches = words_[index].Changes().Patches;
        view.Appended = words_[index].Changes().Appended;
    }
    return view;
}

} // namespace divevavavozo
