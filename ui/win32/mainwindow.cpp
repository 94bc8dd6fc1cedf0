#include "ui/win32/mainwindow.h"

#include "ui/core/helptext.h"
#include "ui/core/windowlayout.h"
#include "ui/win32/dpi.h"
#include "engine/text/textformat.h"
#include "engine/delivery/widetext.h"

#include <commdlg.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace divevavavozo::win32 {

namespace {

constexpr wchar_t WindowClass[] = L"DivevaVavozoWindow";
// The buttons' ids follow the layout's order; above IDOK and IDCANCEL, which
// the dialog keys Enter and Esc send.
constexpr int FirstButtonId = 101;
// The keys' commands beside the buttons'.
constexpr int QuitId = 201;

// A sizing border, a title bar with the system menu and close box, and no
// minimise or maximise box.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;

ATOM RegisterWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    return RegisterClassExW(&windowClass);
}

// The outer rectangle around the client area at `dpi`, centred on the work
// area of the window's monitor; on a work area too small for it, as large as
// fits (not below the minimum).
RECT CentredFrame(HWND window, int dpi)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT workArea{};
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        workArea = monitor.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const SIZE frame = FrameSize(ui::Scaled(ui::ClientWidth, dpi), ui::Scaled(ui::ClientHeight, dpi), WindowStyle, dpi);
    const SIZE least = FrameSize(ui::Scaled(ui::MinimumClientWidth, dpi), ui::Scaled(ui::MinimumClientHeight, dpi),
                                 WindowStyle, dpi);
    const int width = std::max<int>(least.cx, std::min<int>(frame.cx, workArea.right - workArea.left));
    const int height = std::max<int>(least.cy, std::min<int>(frame.cy, workArea.bottom - workArea.top));
    const int left = std::max<int>(workArea.left, workArea.left + (workArea.right - workArea.left - width) / 2);
    const int top = std::max<int>(workArea.top, workArea.top + (workArea.bottom - workArea.top - height) / 2);
    return {left, top, left + width, top + height};
}

// Placed by the constructor once the window knows its monitor's dots per inch.
HWND CreateMainWindow(HINSTANCE instance, WNDPROC procedure)
{
    if (!RegisterWindowClass(instance, procedure))
        return nullptr;
    return CreateWindowExW(0, WindowClass, L"DivevaVavozo", WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           ui::ClientWidth, ui::ClientHeight, nullptr, nullptr, instance, nullptr);
}

HWND CreatePane(HWND window, HINSTANCE instance)
{
    if (!window)
        return nullptr;
    // Both scroll bars always shown, the selection kept visible when the pane
    // loses the focus; read-only, so Enter goes to the window. Not a drop
    // target of its own, so that a file dropped on the listing reaches the
    // window as WM_DROPFILES.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                        ES_AUTOVSCROLL | ES_NOHIDESEL | ES_READONLY | ES_DISABLENOSCROLL | ES_NOOLEDRAGDROP;
    HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"", style, ui::PanePlace.X, ui::PanePlace.Y,
                                ui::PanePlace.Width, ui::PanePlace.Height, window, nullptr,
                                instance, nullptr);
    if (!pane)
        return nullptr;
    // Rich text, so that the problems' lines take the colour of their level.
    SendMessageW(pane, EM_SETTEXTMODE, TM_RICHTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(pane, EM_EXLIMITTEXT, 0, 0x7FFFFFFE); // no length limit of its own
    SendMessageW(pane, EM_SETTARGETDEVICE, 0, 1);      // no wrapping
    return pane;
}

// The lines of the row selected in the table: read-only, wrapped, so that a
// long warning shows whole.
HWND CreateRowLines(HWND window, HINSTANCE instance)
{
    if (!window)
        return nullptr;
    const DWORD style = WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 0, 0, window, nullptr, instance, nullptr);
}

// "Courier New" 10 pt at `dpi`, normal weight; a fixed-pitch face of the
// same size stands in where the system lacks it.
HFONT CreatePaneFont(int dpi)
{
    return CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                       L"Courier New");
}

constexpr wchar_t NoRowSelected[] = L"Select a row to see its warnings here.";

// The start of the pane's line that is exactly `line`; -1 when none is.
LONG FindLine(HWND pane, const std::wstring& line)
{
    FINDTEXTEXW find{};
    find.lpstrText = line.c_str();
    for (find.chrg = {0, -1};;) {
        const auto at = static_cast<LONG>(
            SendMessageW(pane, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)));
        if (at < 0)
            return -1;
        const LRESULT number = SendMessageW(pane, EM_EXLINEFROMCHAR, 0, at);
        if (SendMessageW(pane, EM_LINEINDEX, static_cast<WPARAM>(number), 0) == at &&
            SendMessageW(pane, EM_LINELENGTH, static_cast<WPARAM>(at), 0) == static_cast<LRESULT>(line.size()))
            return at;
        find.chrg.cpMin = at + 1;
    }
}

// F1, Ctrl+O, Ctrl+Q, Ctrl+M and Ctrl+J, as the buttons' commands.
HACCEL CreateKeys()
{
    const auto button = [](ui::Button which) {
        for (std::size_t i = 0; i < ui::Buttons.size(); ++i) {
            if (ui::Buttons[i].Which == which)
                return static_cast<WORD>(FirstButtonId + static_cast<int>(i));
        }
        return WORD{0};
    };
    ACCEL keys[] = {
        {FVIRTKEY, VK_F1, button(ui::Button::Help)},
        {FVIRTKEY | FCONTROL, 'O', button(ui::Button::New)},
        {FVIRTKEY | FCONTROL, 'Q', QuitId},
        {FVIRTKEY | FCONTROL, 'M', button(ui::Button::Merge)},
        {FVIRTKEY | FCONTROL, 'J', button(ui::Button::Join)},
    };
    return CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

// Keys and clicks that arrived while a run held the thread.
void DropQueuedInput()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
    }
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance)
    : window_(CreateMainWindow(instance, &MainWindow::Procedure)),
      pane_(CreatePane(window_, instance)),
      table_(window_, instance),
      rowLines_(CreateRowLines(window_, instance)),
      dialogs_(window_),
      boxes_(window_),
      listing_(pane_, [this](std::string_view line) { return session_.LevelOfLine(line); }),
      clipboard_(window_),
      session_({dialogs_, folders_, boxes_, listing_, clipboard_, clock_})
{
    if (!pane_ || !table_.Handle() || !rowLines_) {
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Created in tab order after the pane and before the table: Merge, Join, New, Help.
    for (std::size_t i = 0; i < ui::Buttons.size(); ++i)
        AddButton(ui::Buttons[i], FirstButtonId + static_cast<int>(i));
    SetWindowPos(table_.Handle(), buttons_.back(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(rowLines_, table_.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowTextW(rowLines_, NoRowSelected);
    focused_ = pane_;
    keys_ = CreateKeys();
    DragAcceptFiles(window_, TRUE);
    UseDpi(WindowDpi(window_));
    const RECT frame = CentredFrame(window_, dpi_);
    SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Replace();
}

void MainWindow::UseDpi(int dpi)
{
    dpi_ = dpi;
    HFONT oldPane = paneFont_;
    HFONT oldMessage = messageFont_;
    paneFont_ = CreatePaneFont(dpi_);
    // The buttons and the table take the system's message font rather than
    // the bold System font that a window created by hand gets.
    messageFont_ = CreateMessageFont(dpi_);
    if (paneFont_)
        SendMessageW(pane_, WM_SETFONT, reinterpret_cast<WPARAM>(paneFont_), TRUE);
    if (messageFont_) {
        for (HWND control : buttons_)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont_), TRUE);
        SendMessageW(table_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(messageFont_), TRUE);
        SendMessageW(rowLines_, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont_), TRUE);
    }
    // Only once no control draws with them any more.
    if (oldPane)
        DeleteObject(oldPane);
    if (oldMessage)
        DeleteObject(oldMessage);
    table_.FitColumns(dpi_);
}

void MainWindow::Start(const std::string& givenSource)
{
    session_.Start(givenSource);
    ShowReport();
}

void MainWindow::ChooseFiles()
{
    session_.ChooseFiles();
    ShowReport();
}

void MainWindow::ShowReport()
{
    SetWindowTextW(window_, Wide(session_.Title()).c_str());
    rows_ = ui::TableRows(session_.LastReport());
    table_.Show(rows_);
    table_.FitColumns(dpi_);
    SetWindowTextW(rowLines_, NoRowSelected);
    Replace();
}

void MainWindow::ShowRow()
{
    const int index = table_.SelectedRow();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    const ui::TableRow& row = rows_[static_cast<std::size_t>(index)];
    std::string lines;
    for (const auto& line : ui::RowProblemLines(session_.LastReport(), row)) {
        if (!lines.empty())
            lines += LineBreak;
        lines += line;
    }
    if (lines.empty())
        lines = "Nothing to say: " + row.Name + " " + std::string(ui::VerdictText(row)) + ".";
    SetWindowTextW(rowLines_, Wide(lines).c_str());
    ShowBlockOf(row);
}

// The listing goes to the row's block, or to its mark in Merge's, near the
// top of the pane.
void MainWindow::ShowBlockOf(const ui::TableRow& row)
{
    const std::wstring name = Wide(row.Name);
    LONG at = FindLine(pane_, L"CFunction " + name);
    if (at < 0)
        at = FindLine(pane_, L"    '" + name);
    if (at < 0)
        return;
    SendMessageW(pane_, EM_SETSEL, static_cast<WPARAM>(at), at);
    const LRESULT line = SendMessageW(pane_, EM_EXLINEFROMCHAR, 0, at);
    const LRESULT first = SendMessageW(pane_, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(pane_, EM_LINESCROLL, 0, std::max<LRESULT>(0, line - 3) - first);
}

void MainWindow::Replace()
{
    RECT client{};
    GetClientRect(window_, &client);
    Place(client.right, client.bottom);
}

void MainWindow::Place(int clientWidth, int clientHeight)
{
    for (std::size_t i = 0; i < ui::Buttons.size(); ++i) {
        const ui::Place at = ui::Scaled(ui::Buttons[i].At, dpi_);
        MoveWindow(buttons_[i], at.X, at.Y, at.Width, at.Height, TRUE);
    }
    const ui::Place area = ui::PaneIn(clientWidth, clientHeight, dpi_);
    const bool table = !rows_.empty();
    // The focus does not stay behind in a control that goes.
    if (HWND focus = GetFocus(); !table && (focus == table_.Handle() || focus == rowLines_))
        SetFocus(pane_);
    ShowWindow(table_.Handle(), table ? SW_SHOWNA : SW_HIDE);
    ShowWindow(rowLines_, table ? SW_SHOWNA : SW_HIDE);
    if (!table) {
        MoveWindow(pane_, area.X, area.Y, area.Width, area.Height, TRUE);
        return;
    }
    // The listing above, three fifths of the height; below it the table and,
    // beside it, the row's lines, three fifths and two of the width.
    const int gap = ui::Scaled(4, dpi_);
    const int listingHeight = area.Height * 3 / 5;
    const int tableWidth = area.Width * 3 / 5;
    const int below = area.Y + listingHeight + gap;
    const int belowHeight = std::max(0, area.Height - listingHeight - gap);
    MoveWindow(pane_, area.X, area.Y, area.Width, listingHeight, TRUE);
    MoveWindow(table_.Handle(), area.X, below, tableWidth, belowHeight, TRUE);
    MoveWindow(rowLines_, area.X + tableWidth + gap, below, std::max(0, area.Width - tableWidth - gap), belowHeight,
               TRUE);
}

bool MainWindow::TakeKey(MSG& message)
{
    if (keys_ && TranslateAcceleratorW(window_, keys_, &message))
        return true;
    // The read-only texts would swallow Tab and Enter: Tab moves the focus on
    // instead, and Enter runs the last mode again, as everywhere in the window.
    if (message.message != WM_KEYDOWN || (message.hwnd != pane_ && message.hwnd != rowLines_))
        return false;
    if (message.wParam == VK_TAB) {
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(window_, message.hwnd, back))
            SetFocus(next);
        return true;
    }
    if (message.wParam == VK_RETURN) {
        PostMessageW(window_, WM_COMMAND, IDOK, 0);
        return true;
    }
    return false;
}

void MainWindow::Drop(HDROP drop)
{
    std::wstring path;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    }
    DragFinish(drop);
    // One file, not a folder, is a source.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    session_.DropSource(Utf8(path));
    ShowReport();
}

MainWindow::~MainWindow()
{
    if (window_)
        DestroyWindow(window_);
    if (keys_)
        DestroyAcceleratorTable(keys_);
    if (paneFont_)
        DeleteObject(paneFont_);
    if (messageFont_)
        DeleteObject(messageFont_);
}

void MainWindow::AddButton(const ui::ButtonLayout& layout, int id)
{
    const std::wstring caption = Wide(layout.Label);
    HWND button = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                  layout.At.X, layout.At.Y, layout.At.Width, layout.At.Height, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)), nullptr);
    buttons_[static_cast<std::size_t>(id - FirstButtonId)] = button;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until the constructor has built the controls.
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self)
        return self->Handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::Press(ui::Button button)
{
    switch (button) {
    case ui::Button::Merge: return Convert(ConversionMode::Merge);
    case ui::Button::Join: return Convert(ConversionMode::Join);
    case ui::Button::New: return ChooseFiles();
    case ui::Button::Help: return Help();
    }
}


LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // IDOK: Enter, sent by the dialog keys, runs the last mode again.
        if (LOWORD(wParam) == IDOK) {
            Convert(session_.AgainMode());
            return 0;
        }
        if (LOWORD(wParam) == QuitId) {
            DestroyWindow(window_);
            return 0;
        }
        if (HIWORD(wParam) != BN_CLICKED && HIWORD(wParam) != 1) // 1: from a key of the accelerator table
            break;
        if (const int index = LOWORD(wParam) - FirstButtonId; index >= 0 && index < static_cast<int>(ui::Buttons.size())) {
            Press(ui::Buttons[static_cast<std::size_t>(index)].Which);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to where it was.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window_, focus))
                focused_ = focus;
        }
        break;
    case WM_SETFOCUS:
        SetFocus(focused_);
        return 0;
    case WM_SIZE:
        Place(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE least = FrameSize(ui::Scaled(ui::MinimumClientWidth, dpi_), ui::Scaled(ui::MinimumClientHeight, dpi_),
                                     WindowStyle, dpi_);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DROPFILES:
        Drop(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (table_.Notify(*reinterpret_cast<const NMHDR*>(lParam), result))
            ShowRow();
        return result;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of other dots per inch: the fonts and places
        // for it, in the rectangle the system suggests.
        UseDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        Replace();
        return 0;
    }
    case WM_DESTROY:
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::Convert(ConversionMode mode)
{
    // Synchronous on purpose: no message is handled until the run is over,
    // and the input that queued up meanwhile is dropped, not replayed as a
    // second run.
    session_.Convert(mode);
    DropQueuedInput();
    ShowReport();
    // The pane, smaller now that the table shows, keeps the end of the
    // listing in view.
    SendMessageW(pane_, EM_SCROLLCARET, 0, 0);
    session_.TellFailure();
}

void MainWindow::Help()
{
    // MB_OK with no MB_ICON* flag: an OK button and no icon.
    MessageBoxW(window_, Wide(ui::HelpText(LineBreak)).c_str(), L"Help:", MB_OK);
}

} // namespace divevavavozo::win32
