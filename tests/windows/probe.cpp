// Reads back what a Windows program shows, for a script under Wine:
//   probe clipboard        the clipboard's CF_UNICODETEXT, line breaks as they are
//   probe window TITLE     the top-level window titled TITLE and its visible
//                          controls in tab order, one line each:
//                          class|x,y,width,height|flags|text
// with positions in the parent's client area (for the window itself, its
// client size), flags from its styles and the focus, and line breaks in the
// text as "\n".
// Prints UTF-8; exits with 1 when there is no such text or window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, std::size_t size)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int Clipboard()
{
    if (!OpenClipboard(nullptr))
        return 1;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            Print(Utf8(text, std::wcslen(text)));
            GlobalUnlock(data);
            found = true;
        }
    }
    CloseClipboard();
    return found ? 0 : 1;
}

HWND Focused(HWND window)
{
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread))
        return nullptr;
    return thread.hwndFocus;
}

std::string Flags(HWND window)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    std::string flags = Focused(window) == window ? "focused" : "";
    const auto add = [&](LONG_PTR bit, const char* name) {
        if (style & bit)
            flags += flags.empty() ? name : std::string(" ") + name;
    };
    if (!(style & WS_CHILD)) {
        add(WS_THICKFRAME, "sizing");
        add(WS_SYSMENU, "sysmenu");
        add(WS_MINIMIZEBOX, "minimizebox");
        add(WS_MAXIMIZEBOX, "maximizebox");
    } else {
        add(WS_TABSTOP, "tabstop");
        add(WS_HSCROLL, "hscroll");
        add(WS_VSCROLL, "vscroll");
        wchar_t className[64];
        GetClassNameW(window, className, 64);
        // An icon control that holds no icon shows none.
        if (_wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
            SendMessageW(window, STM_GETICON, 0, 0))
            flags += flags.empty() ? "icon" : " icon";
    }
    return flags;
}

std::string Text(HWND window)
{
    // Sent rather than GetWindowTextW, which gives only the caption of
    // another process's window, not a control's text.
    const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    std::string utf8 = Utf8(text.data(), text.size());
    std::string line; // breaks as "\n", so that each control stays one line
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r')
            continue;
        line += utf8[i] == '\n' ? std::string("\\n") : std::string(1, utf8[i]);
    }
    return line;
}

void Describe(HWND window, HWND parent)
{
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    RECT place{};
    if (parent) {
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    } else {
        GetClientRect(window, &place);
    }
    Print(Utf8(className, std::wcslen(className)) + "|" + std::to_string(place.left) + "," +
          std::to_string(place.top) + "," + std::to_string(place.right - place.left) + "," +
          std::to_string(place.bottom - place.top) + "|" + Flags(window) + "|" +
          Text(window) + "\n");
}

int Window(const wchar_t* title)
{
    HWND window = FindWindowW(nullptr, title);
    if (!window)
        return 1;
    Describe(window, nullptr);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child))
            Describe(child, window);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0)
        return Clipboard();
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0)
        return Window(argv[2]);
    std::fputs("usage: probe clipboard | probe window TITLE\n", stderr);
    return 2;
}
