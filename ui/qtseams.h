#pragma once

// The window's realisations of the platform services a conversion needs.

#include "platform.h"

#include <cstddef>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace divevavavozo::ui {

// Lines are gathered and handed to the widget by Flush() in one edit, because
// one widget call per line makes a long listing take seconds to appear.
class QtListingPane final : public ListingPane {
public:
    explicit QtListingPane(QPlainTextEdit& pane) : pane_(pane) {}

    void Clear() override;
    void AppendLine(std::string_view line) override;
    // Shows the lines appended since the last flush; the caret goes to the
    // start of the last line.
    void Flush();

private:
    QPlainTextEdit& pane_;
    std::string pending_; // UTF-8, lines joined by '\n'
    std::size_t pendingLines_ = 0;
    bool paneHasLines_ = false;
};

// The text as Unicode on the system clipboard, set once it is complete.
class QtClipboard final : public TextSink {
public:
    void Take(std::string_view utf8) override { text_ += utf8; }
    void Finish() override;

private:
    std::string text_;
};

class LocalClock final : public Clock {
public:
    DateTime Now() override;
};

} // namespace divevavavozo::ui
