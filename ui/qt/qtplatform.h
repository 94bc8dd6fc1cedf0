#pragma once

// The window's realisations of the platform services a conversion needs.

#include "ui/core/batchedlisting.h"
#include "engine/common/platform.h"
#include "ui/core/wholetextclipboard.h"

#include <string_view>

class QPlainTextEdit;

namespace divevavavozo::ui {

// Shows the lines in the widget; after each flush the caret is at the start of
// the last line.
class QtListingPane final : public BatchedListing {
public:
    explicit QtListingPane(QPlainTextEdit& pane) : BatchedListing("\n"), pane_(pane) {}

private:
    void ClearControl() override;
    void AppendToControl(std::string_view utf8) override;

    QPlainTextEdit& pane_;
};

// The text as Unicode on the system clipboard.
class QtClipboard final : public WholeTextClipboard {
    void SetText(std::string_view utf8) override;
};

class LocalClock final : public Clock {
public:
    DateTime Now() override;
};

} // namespace divevavavozo::ui
