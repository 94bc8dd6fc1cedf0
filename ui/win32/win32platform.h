#pragma once

// The window's realisations of the platform services a conversion needs.

#include "ui/core/batchedlisting.h"
#include "engine/common/diagnostic.h"
#include "engine/common/platform.h"
#include "ui/core/wholetextclipboard.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace divevavavozo::win32 {

// Shows the lines in the rich-edit pane, those of a note, a warning or an
// error in the colour of their level; after each flush the caret is at the
// start of the last line.
class RichEditListing final : public ui::BatchedListing {
public:
    using LevelOf = std::function<std::optional<Severity>(std::string_view line)>;

    RichEditListing(HWND pane, LevelOf levelOf)
        : BatchedListing("\r\n"), pane_(pane), levelOf_(std::move(levelOf))
    {
    }

private:
    void ClearControl() override;
    void AppendToControl(std::string_view utf8) override;

    HWND pane_;
    LevelOf levelOf_;
};

// The text as CF_UNICODETEXT on the clipboard, owned by the window.
class Win32Clipboard final : public ui::WholeTextClipboard {
public:
    explicit Win32Clipboard(HWND owner) : owner_(owner) {}

private:
    void SetText(std::string_view utf8) override;

    HWND owner_;
};

class SystemClock final : public Clock {
public:
    DateTime Now() override;
};

} // namespace divevavavozo::win32
