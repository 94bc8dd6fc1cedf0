#pragma once

#include "engine/common/platform.h"

#include <string>
#include <string_view>

namespace divevavavozo::ui {

// A clipboard takes the text whole: the pieces are gathered, and the text is
// set once it is complete.
class WholeTextClipboard : public TextSink {
public:
    void Take(std::string_view piece) final { text_ += piece; }
    void Finish() final
    {
        SetText(text_);
        text_.clear();
        text_.shrink_to_fit();
    }

private:
    virtual void SetText(std::string_view utf8) = 0;

    std::string text_;
};

} // namespace divevavavozo::ui
