#include "ui/win32/win32platform.h"

#include "engine/delivery/widetext.h"

#include <richedit.h>

#include <cstring>
#include <string>

namespace divevavavozo::win32 {

void RichEditListing::ClearControl()
{
    SetWindowTextW(pane_, L"");
}

void RichEditListing::AppendToControl(std::string_view utf8)
{
    const std::wstring text = Wide(utf8);
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LPARAM end = SendMessageW(pane_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    SendMessageW(pane_, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(pane_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // At the start of the last line, so the view follows the listing down
    // without scrolling sideways to the end of a long line.
    const LRESULT lastLine = SendMessageW(pane_, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT lastLineStart = SendMessageW(pane_, EM_LINEINDEX, static_cast<WPARAM>(lastLine), 0);
    SendMessageW(pane_, EM_SETSEL, static_cast<WPARAM>(lastLineStart), lastLineStart);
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
