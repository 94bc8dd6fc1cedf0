#include "ui/win32/mainwindow.h"

#include <windows.h>
#include <commctrl.h>

// The program takes no arguments.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // The rich-edit control of the listing pane lives in this library.
    HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
    // The table's list view.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    int status = 1; // no window could be made
    {
        divevavavozo::win32::MainWindow window(instance);
        HWND handle = window.Handle();
        if (handle) {
            ShowWindow(handle, show);
            UpdateWindow(handle);
            // Over the window already shown.
            window.Start();
            MSG message;
            BOOL got;
            while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
                // The window's keys, then Tab, Shift+Tab, Space and the
                // mnemonics among the pane and the buttons.
                if (!window.TakeKey(message) && !IsDialogMessageW(handle, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            status = got == 0 ? static_cast<int>(message.wParam) : 1;
        }
    }
    if (richEdit)
        FreeLibrary(richEdit);
    return status;
}
