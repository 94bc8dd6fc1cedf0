#pragma once

#include "ui/core/session.h"
#include "ui/core/windowlayout.h"
#include "ui/win32/win32filedialogs.h"
#include "ui/win32/win32platform.h"

#include <windows.h>

namespace divevavavozo::win32 {

// The tool's one window: the listing pane under the Merge, Join, New and Help
// buttons, all at fixed places that resizing leaves alone.
class MainWindow {
public:
    // Builds the window and its controls, centred and not yet shown; Handle()
    // is null when the window could not be created.
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }
    // What "New" does; the program also does it once at start-up.
    void ChooseFiles() { session_.ChooseFiles(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void AddButton(const ui::ButtonLayout& layout, int id);
    void Press(ui::Button button);
    void Convert(ConversionMode mode);
    void Help();

    HWND window_;
    HWND pane_;
    HFONT paneFont_ = nullptr;
    HFONT buttonFont_ = nullptr;
    HWND focused_ = nullptr; // the control to give the focus back to
    Win32FileDialogs dialogs_;
    RichEditListing listing_;
    Win32Clipboard clipboard_;
    SystemClock clock_;
    ui::Session session_;
};

} // namespace divevavavozo::win32
