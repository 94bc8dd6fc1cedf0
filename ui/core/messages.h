#pragma once

#include <string_view>

namespace divevavavozo::ui {

// A modal box that tells the user of a failure, over the window.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void ShowError(std::string_view title, std::string_view text) = 0;
};

} // namespace divevavavozo::ui
