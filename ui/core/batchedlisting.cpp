/*
 * Gathers lines in memory and tracks whether a break must come before the next one.
 */
#include "ui/core/batchedlisting.h"

namespace divevavavozo::ui {

void BatchedListing::Clear()
{
    ClearControl();
    pending_.clear();
    pendingLines_ = 0;
    controlHasLines_ = false;
}

void BatchedListing::AppendLine(std::string_view line)
{
    if (pendingLines_ > 0 || controlHasLines_)
        pending_ += lineBreak_;
    pending_ += line;
    ++pendingLines_;
}

void BatchedListing::Flush()
{
    // Lines are counted because a single empty line leaves pending_ empty.
    if (pendingLines_ == 0)
        return;
    AppendToControl(pending_);
    pending_.clear();
    pendingLines_ = 0;
    controlHasLines_ = true;
}

} // namespace divevavavozo::ui
