// Reads back what a Windows program shows, for a script under Wine:
//   probe clipboard        the clipboard's CF_UNICODETEXT, line breaks as they are
//   probe window TITLE     the top-level window titled TITLE and its visible
//                          controls in tab order, one line each:
//                          class|x,y,width,height|flags|text
//   probe table TITLE      the window's list view: its headers, then each
//                          item as shown, cells joined by "|", "|selected"
//                          after the one selected
//   probe row TITLE N      where item N (from 0, as shown) of the list view
//                          lies: the middle of its first cell, as x,y in the
//                          window's client area
//   probe colours TITLE    each line of the window's rich-edit pane as
//                          RRGGBB (or "auto") and "bold" or "-", then "|"
//                          and its text
//   probe drop TITLE PATH  drops the file PATH on the window, as the shell's
//                          WM_DROPFILES delivers it
// with positions in the parent's client area (for the window itself, its
// client size), flags from its styles and the focus, and line breaks in the
// text as "\n". The list view and the pane are read through memory of the
// program's own, since their messages carry pointers.
// Prints UTF-8; exits with 1 when there is no such text or window.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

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

// A piece of memory in the process of a window, for messages whose
// arguments point to memory.
class Remote {
public:
    Remote(HWND window, std::size_t size)
    {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process_)
            at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~Remote()
    {
        if (at_ && free_)
            VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    bool Ok() const { return at_ != nullptr; }
    char* At(std::size_t offset = 0) const { return static_cast<char*>(at_) + offset; }
    LPARAM Param(std::size_t offset = 0) const { return reinterpret_cast<LPARAM>(At(offset)); }
    void Write(std::size_t offset, const void* data, std::size_t size) const
    {
        WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    void Read(std::size_t offset, void* data, std::size_t size) const
    {
        ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }
    // Left to the program, which frees it itself.
    void Give() { free_ = false; }

private:
    HANDLE process_ = nullptr;
    void* at_ = nullptr;
    bool free_ = true;
};

HWND ChildOfClass(HWND window, const wchar_t* wanted)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64];
        GetClassNameW(child, className, 64);
        if (_wcsicmp(className, wanted) == 0)
            return child;
    }
    return nullptr;
}

constexpr std::size_t TextRoom = 4096;

// The text that `message` with `request` (an LVCOLUMNW or LVITEMW, whose
// text goes right after it in `memory`) gives.
template <typename Request>
std::string TextOf(HWND list, const Remote& memory, UINT message, WPARAM which, Request request)
{
    wchar_t text[TextRoom] = {};
    request.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof request));
    request.cchTextMax = TextRoom;
    memory.Write(0, &request, sizeof request);
    memory.Write(sizeof request, text, sizeof(wchar_t));
    SendMessageW(list, message, which, memory.Param());
    memory.Read(sizeof request, text, sizeof text - sizeof(wchar_t));
    return Utf8(text, std::wcslen(text));
}

// The text of cell `column` of item `item` (-1: the header of the column).
std::string Cell(HWND list, const Remote& memory, int item, int column)
{
    if (item < 0) {
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT;
        return TextOf(list, memory, LVM_GETCOLUMNW, static_cast<WPARAM>(column), header);
    }
    LVITEMW cell{};
    cell.iSubItem = column;
    return TextOf(list, memory, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), cell);
}

int Table(const wchar_t* title)
{
    HWND window = FindWindowW(nullptr, title);
    HWND list = window ? ChildOfClass(window, WC_LISTVIEWW) : nullptr;
    if (!list)
        return 1;
    Remote memory(list, sizeof(LVITEMW) + (TextRoom + 1) * sizeof(wchar_t));
    if (!memory.Ok())
        return 1;
    const int columns = static_cast<int>(SendMessageW(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0));
    const int items = ListView_GetItemCount(list);
    for (int item = -1; item < items; ++item) {
        std::string line;
        for (int column = 0; column < columns; ++column)
            line += (column ? "|" : "") + Cell(list, memory, item, column);
        if (item >= 0 && (ListView_GetItemState(list, item, LVIS_SELECTED) & LVIS_SELECTED))
            line += "|selected";
        Print(line + "\n");
    }
    return 0;
}

int Row(const wchar_t* title, int item)
{
    HWND window = FindWindowW(nullptr, title);
    HWND list = window ? ChildOfClass(window, WC_LISTVIEWW) : nullptr;
    if (!list)
        return 1;
    Remote memory(list, sizeof(RECT));
    if (!memory.Ok())
        return 1;
    RECT cell{LVIR_LABEL, 0, 0, 0};
    memory.Write(0, &cell, sizeof cell);
    if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), memory.Param()))
        return 1;
    memory.Read(0, &cell, sizeof cell);
    POINT middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    MapWindowPoints(list, window, &middle, 1);
    Print(std::to_string(middle.x) + "," + std::to_string(middle.y) + "\n");
    return 0;
}

int Colours(const wchar_t* title)
{
    HWND window = FindWindowW(nullptr, title);
    HWND pane = window ? ChildOfClass(window, MSFTEDIT_CLASS) : nullptr;
    if (!pane)
        return 1;
    Remote memory(pane, sizeof(CHARRANGE) * 2 + sizeof(CHARFORMAT2W));
    if (!memory.Ok())
        return 1;
    const std::size_t formatAt = sizeof(CHARRANGE) * 2;
    SendMessageW(pane, EM_EXGETSEL, 0, memory.Param(sizeof(CHARRANGE)));
    std::string text;
    const auto length = static_cast<std::size_t>(SendMessageW(pane, WM_GETTEXTLENGTH, 0, 0));
    std::wstring wide(length + 1, L'\0');
    wide.resize(static_cast<std::size_t>(
        SendMessageW(pane, WM_GETTEXT, static_cast<WPARAM>(wide.size()), reinterpret_cast<LPARAM>(wide.data()))));
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n')
            continue;
        if (wide[i] == L'\n' || wide[i] == L'\r')
            lines.emplace_back();
        else
            lines.back() += wide[i];
    }
    for (std::size_t number = 0; number < lines.size(); ++number) {
        const auto start = static_cast<LONG>(SendMessageW(pane, EM_LINEINDEX, number, 0));
        CHARRANGE range{start, start + static_cast<LONG>(lines[number].size())};
        memory.Write(0, &range, sizeof range);
        SendMessageW(pane, EM_EXSETSEL, 0, memory.Param());
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        memory.Write(formatAt, &format, sizeof format);
        SendMessageW(pane, EM_GETCHARFORMAT, SCF_SELECTION, memory.Param(formatAt));
        memory.Read(formatAt, &format, sizeof format);
        char ink[16];
        if (!(format.dwMask & CFM_COLOR))
            std::snprintf(ink, sizeof ink, "mixed");
        else if (format.dwEffects & CFE_AUTOCOLOR)
            std::snprintf(ink, sizeof ink, "auto");
        else
            std::snprintf(ink, sizeof ink, "%02X%02X%02X", GetRValue(format.crTextColor),
                          GetGValue(format.crTextColor), GetBValue(format.crTextColor));
        const bool bold = (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
        Print(std::string(ink) + (bold ? " bold|" : " -|") + Utf8(lines[number].data(), lines[number].size()) +
              "\n");
    }
    // The pane's own selection back.
    SendMessageW(pane, EM_EXSETSEL, 0, memory.Param(sizeof(CHARRANGE)));
    return 0;
}

int Drop(const wchar_t* title, const wchar_t* path)
{
    HWND window = FindWindowW(nullptr, title);
    if (!window)
        return 1;
    // A DROPFILES block and its list of wide names, ended by an empty one.
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    const std::size_t names = (std::wcslen(path) + 2) * sizeof(wchar_t);
    Remote memory(window, sizeof header + names);
    if (!memory.Ok())
        return 1;
    std::wstring list(path);
    list.append(2, L'\0');
    memory.Write(0, &header, sizeof header);
    memory.Write(sizeof header, list.data(), names);
    // The drop's memory belongs to the program once posted.
    memory.Give();
    return PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory.At()), 0) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0)
        return Clipboard();
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0)
        return Window(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"table") == 0)
        return Table(argv[2]);
    if (argc == 4 && std::wcscmp(argv[1], L"row") == 0)
        return Row(argv[2], _wtoi(argv[3]));
    if (argc == 3 && std::wcscmp(argv[1], L"colours") == 0)
        return Colours(argv[2]);
    if (argc == 4 && std::wcscmp(argv[1], L"drop") == 0)
        return Drop(argv[2], argv[3]);
    std::fputs("usage: probe clipboard | probe window TITLE | probe table TITLE | probe row TITLE N | probe colours TITLE | "
               "probe drop TITLE PATH\n",
               stderr);
    return 2;
}
