#pragma once

#include "ui/core/functiontable.h"
#include "ui/core/session.h"
#include "ui/core/windowlayout.h"
#include "ui/win32/functionlist.h"
#include "ui/win32/win32filedialogs.h"
#include "ui/win32/win32platform.h"

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <string>
#include <vector>

namespace divevavavozo::win32 {

// The tool's one window: the Merge, Join, New and Help buttons above the
// listing pane, which follows the window's size; after a run, below the
// listing, the table of its functions and blocks and the lines of the row
// selected. Laid out at the dots per inch of its monitor.
class MainWindow {
public:
    // Builds the window and its controls, centred and not yet shown; Handle()
    // is null when the window could not be created.
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }
    // What the program does once at start-up, with the source its command
    // line names, if any.
    void Start(const std::string& givenSource);
    // Handles the window's keys (its shortcuts, Tab out of the read-only
    // texts) before the dialog keys do; true when the message was taken.
    bool TakeKey(MSG& message);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void AddButton(const ui::ButtonLayout& layout, int id);
    void Press(ui::Button button);
    void ChooseFiles();
    void Convert(ConversionMode mode);
    void Drop(HDROP drop);
    void Help();
    void Place(int clientWidth, int clientHeight);
    void Replace();
    void ShowReport();
    void ShowRow();
    void ShowBlockOf(const ui::TableRow& row);
    void UseDpi(int dpi);

    HWND window_;
    HWND pane_;
    FunctionList table_;
    HWND rowLines_;
    std::array<HWND, ui::Buttons.size()> buttons_{};
    int dpi_ = 96;
    HFONT paneFont_ = nullptr;
    HFONT messageFont_ = nullptr;
    HWND focused_ = nullptr; // the control to give the focus back to
    HACCEL keys_ = nullptr;
    std::vector<ui::TableRow> rows_;
    Win32FileDialogs dialogs_;
    RegistryFolderMemory folders_;
    Win32Messages boxes_;
    RichEditListing listing_;
    Win32Clipboard clipboard_;
    SystemClock clock_;
    ui::Session session_;
};

} // namespace divevavavozo::win32
