#include "ui/win32/win32platform.h"

#include "engine/delivery/widetext.h"
#include "ui/core/levelcolours.h"

#include <richedit.h>

#include <cstring>
#include <string>
#include <vector>

namespace divevavavozo::win32 {

namespace {

// A stretch of the pane's text, in its characters (a line break is one).
struct Stretch {
    LONG Start = 0;
    LONG End = 0;
    std::optional<Severity> Level;
};

void Format(HWND pane, const Stretch& stretch)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR | CFM_BOLD;
    if (stretch.Level) {
        const ui::LineStyle style = ui::StyleOf(*stretch.Level);
        format.crTextColor = RGB(style.Ink.Red, style.Ink.Green, style.Ink.Blue);
        format.dwEffects = style.Bold ? CFE_BOLD : 0;
    } else {
        format.dwEffects = CFE_AUTOCOLOR;
    }
    CHARRANGE range{stretch.Start, stretch.End};
    SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// The stretches of the lines in `utf8` (joined by CR LF, the first one
// perhaps empty) from `start` on that show a problem, neighbours of one
// level joined, so that a long run of warnings takes one edit.
std::vector<Stretch> ProblemStretches(std::string_view utf8, LONG start,
                                      const std::function<std::optional<Severity>(std::string_view)>& levelOf)
{
    std::vector<Stretch> stretches;
    LONG at = start;
    for (std::size_t from = 0;;) {
        const std::size_t end = utf8.find("\r\n", from);
        const std::string_view line = utf8.substr(from, end == std::string_view::npos ? end : end - from);
        const LONG length = static_cast<LONG>(Wide(line).size());
        // Only a problem's line starts with the comment mark.
        const std::optional<Severity> level =
            !line.empty() && line.front() == '\'' && levelOf ? levelOf(line) : std::nullopt;
        if (level) {
            if (!stretches.empty() && stretches.back().End + 1 == at && stretches.back().Level == level)
                stretches.back().End = at + length;
            else
                stretches.push_back({at, at + length, level});
        }
        if (end == std::string_view::npos)
            break;
        at += length + 1;
        from = end + 2;
    }
    return stretches;
}

} // namespace

void RichEditListing::ClearControl()
{
    SetWindowTextW(pane_, L"");
}

void RichEditListing::AppendToControl(std::string_view utf8)
{
    const std::wstring text = Wide(utf8);
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto end = static_cast<LONG>(SendMessageW(pane_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
    SendMessageW(pane_, WM_SETREDRAW, FALSE, 0);
    // The new text in the pane's own colour, whatever the line before it had.
    Format(pane_, {end, end, std::nullopt});
    SendMessageW(pane_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    for (const Stretch& stretch : ProblemStretches(utf8, end, levelOf_))
        Format(pane_, stretch);
    // At the start of the last line, so the view follows the listing down
    // without scrolling sideways to the end of a long line.
    const LRESULT lastLine = SendMessageW(pane_, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT lastLineStart = SendMessageW(pane_, EM_LINEINDEX, static_cast<WPARAM>(lastLine), 0);
    SendMessageW(pane_, EM_SETSEL, static_cast<WPARAM>(lastLineStart), lastLineStart);
    SendMessageW(pane_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(pane_, nullptr, TRUE);
    SendMessageW(pane_, EM_SCROLLCARET, 0, 0);
}

void Win32Clipboard::SetText(std::string_view utf8)
{
    const std::wstring text = Wide(utf8);
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return;
    void* target = GlobalLock(memory);
    if (target) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    // Once SetClipboardData has taken the memory, it is the clipboard's.
    if (!target || !OpenClipboard(owner_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
}

DateTime SystemClock::Now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

} // namespace divevavavozo::win32
