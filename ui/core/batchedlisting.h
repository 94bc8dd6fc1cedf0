#pragma once

#include "engine/common/platform.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace divevavavozo::ui {

// A listing pane that gathers its lines and hands them to the toolkit's text
// control in one edit at Flush(), because one control call per line makes a
// long listing take seconds to appear.
class BatchedListing : public ListingPane {
public:
    // `lineBreak` is what the control takes between two lines.
    explicit BatchedListing(std::string_view lineBreak) : lineBreak_(lineBreak) {}

    void Clear() final;
    void AppendLine(std::string_view line) final;
    // Shows the lines appended since the last flush.
    void Flush();

protected:
    virtual void ClearControl() = 0;
    // `utf8` goes after the control's text; it starts with a line break when
    // the control already shows lines.
    virtual void AppendToControl(std::string_view utf8) = 0;

private:
    std::string lineBreak_;
    std::string pending_; // UTF-8, lines joined by lineBreak_
    std::size_t pendingLines_ = 0;
    bool controlHasLines_ = false;
};

} // namespace divevavavozo::ui
