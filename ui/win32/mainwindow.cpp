#include "ui/win32/mainwindow.h"

#include "ui/core/helptext.h"
#include "ui/core/windowlayout.h"
#include "engine/text/textformat.h"
#include "engine/delivery/widetext.h"

#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>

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

SIZE FrameSize(int clientWidth, int clientHeight)
{
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The outer rectangle around the client area, centred on the work area; on
// a work area too small for it, as large as fits (not below the minimum).
RECT CentredFrame()
{
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const SIZE frame = FrameSize(ui::ClientWidth, ui::ClientHeight);
    const SIZE least = FrameSize(ui::MinimumClientWidth, ui::MinimumClientHeight);
    const int width = std::max<int>(least.cx, std::min<int>(frame.cx, workArea.right - workArea.left));
    const int height = std::max<int>(least.cy, std::min<int>(frame.cy, workArea.bottom - workArea.top));
    const int left = std::max<int>(workArea.left, workArea.left + (workArea.right - workArea.left - width) / 2);
    const int top = std::max<int>(workArea.top, workArea.top + (workArea.bottom - workArea.top - height) / 2);
    return {left, top, left + width, top + height};
}

HWND CreateMainWindow(HINSTANCE instance, WNDPROC procedure)
{
    if (!RegisterWindowClass(instance, procedure))
        return nullptr;
    const RECT frame = CentredFrame();
    return CreateWindowExW(0, WindowClass, L"DivevaVavozo", WindowStyle, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

HWND CreatePane(HWND window, HINSTANCE instance)
{
    if (!window)
        return nullptr;
    // Both scroll bars always shown, the selection kept visible when the pane
    // loses the focus; read-only, so Enter goes to the window.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                        ES_AUTOVSCROLL | ES_NOHIDESEL | ES_READONLY | ES_DISABLENOSCROLL;
    HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"", style, ui::PanePlace.X, ui::PanePlace.Y,
                                ui::PanePlace.Width, ui::PanePlace.Height, window, nullptr,
                                instance, nullptr);
    if (!pane)
        return nullptr;
    SendMessageW(pane, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(pane, EM_EXLIMITTEXT, 0, 0x7FFFFFFE); // no length limit of its own
    SendMessageW(pane, EM_SETTARGETDEVICE, 0, 1);      // no wrapping
    return pane;
}

// "Courier New" 10 pt, normal weight; a fixed-pitch face of the same size
// stands in where the system lacks it.
HFONT CreatePaneFont(HWND window)
{
    HDC screen = GetDC(window);
    const int height = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(window, screen);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
}

// The buttons take the system's message font rather than the bold System font
// that a window created by hand gets.
HFONT CreateButtonFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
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
      dialogs_(window_),
      boxes_(window_),
      listing_(pane_),
      clipboard_(window_),
      session_({dialogs_, folders_, boxes_, listing_, clipboard_, clock_})
{
    if (!pane_) {
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    paneFont_ = CreatePaneFont(window_);
    if (paneFont_)
        SendMessageW(pane_, WM_SETFONT, reinterpret_cast<WPARAM>(paneFont_), FALSE);
    buttonFont_ = CreateButtonFont();
    // Created in tab order after the pane: Merge, Join, New, Help.
    for (std::size_t i = 0; i < ui::Buttons.size(); ++i)
        AddButton(ui::Buttons[i], FirstButtonId + static_cast<int>(i));
    focused_ = pane_;
    keys_ = CreateKeys();
    DragAcceptFiles(window_, TRUE);
    RECT client{};
    GetClientRect(window_, &client);
    Place(client.right, client.bottom);
}

void MainWindow::Start()
{
    session_.Start();
    ShowTitle();
}

void MainWindow::ChooseFiles()
{
    session_.ChooseFiles();
    ShowTitle();
}

void MainWindow::ShowTitle()
{
    SetWindowTextW(window_, Wide(session_.Title()).c_str());
}

void MainWindow::Place(int clientWidth, int clientHeight)
{
    const ui::Place pane = ui::PaneIn(clientWidth, clientHeight);
    MoveWindow(pane_, pane.X, pane.Y, pane.Width, pane.Height, TRUE);
}

bool MainWindow::TakeKey(MSG& message)
{
    if (keys_ && TranslateAcceleratorW(window_, keys_, &message))
        return true;
    // The read-only pane would swallow Tab; it moves the focus on instead.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && message.hwnd == pane_) {
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(window_, pane_, back))
            SetFocus(next);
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
    ShowTitle();
}

MainWindow::~MainWindow()
{
    if (window_)
        DestroyWindow(window_);
    if (keys_)
        DestroyAcceleratorTable(keys_);
    if (paneFont_)
        DeleteObject(paneFont_);
    if (buttonFont_)
        DeleteObject(buttonFont_);
}

void MainWindow::AddButton(const ui::ButtonLayout& layout, int id)
{
    const std::wstring caption = Wide(layout.Label);
    HWND button = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                  layout.At.X, layout.At.Y, layout.At.Width, layout.At.Height, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)), nullptr);
    if (button && buttonFont_)
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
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
        const SIZE least = FrameSize(ui::MinimumClientWidth, ui::MinimumClientHeight);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DROPFILES:
        Drop(reinterpret_cast<HDROP>(wParam));
        return 0;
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
    ShowTitle();
    session_.TellFailure();
}

void MainWindow::Help()
{
    // MB_OK with no MB_ICON* flag: an OK button and no icon.
    MessageBoxW(window_, Wide(ui::HelpText(LineBreak)).c_str(), L"Help:", MB_OK);
}

} // namespace divevavavozo::win32
