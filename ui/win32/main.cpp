#include "ui/win32/mainwindow.h"

#include <exception>

#include <windows.h>

namespace {

int OpenWindow(HINSTANCE instance, int show)
{
    // The rich-edit control of the listing pane lives in this library.
    HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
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

} // namespace

// The program takes no arguments. What the system refuses the window ends it
// with the cause and status 1, never with an abort; a refused run is told in
// the listing instead (ui::Session).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    try {
        return OpenWindow(instance, show);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, L"The system refused the window the memory or the thread it needs.", L"DivevaVavozo",
                    MB_OK | MB_ICONERROR);
    }
    return 1;
}
