#pragma once

#include "engine/common/platform.h"

#include <string>
#include <string_view>

namespace divevavavozo::ui {

// A clipboard takes the text whole, and only from a run that succeeded: the
// pieces are gathered, and the text is set by Publish() once the run says
// so, so that a failed run leaves the clipboard as it was.
class WholeTextClipboard : public TextSink {
public:
    void Take(std::string_view piece) final { text_ += piece; }
    void Publish()
    {
        SetText(text_);
        Discard();
    }
    void Discard()
    {
        text_.clear();
        text_.shrink_to_fit();
    }

private:
    virtual void SetText(std::string_view utf8) = 0;

    std::string text_;
};

} // namespace divevavavozo::ui
