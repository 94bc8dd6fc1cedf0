#include "ui/win32/mainwindow.h"

#include "engine/delivery/widetext.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// The program's arguments after its own name, as Explorer's "Open with"
// passes a file.
std::vector<std::string> Arguments()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; arguments && i < count; ++i)
        utf8.push_back(divevavavozo::Utf8(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

int OpenWindow(HINSTANCE instance, int show, const std::vector<std::string>& arguments)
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
            window.Start(arguments.empty() ? std::string() : arguments.front());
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

// The one argument, FILE, is the object to convert; then only the .BAS
// dialog opens. What the system refuses the window ends it with the cause
// and status 1, never with an abort; a refused run is told in the listing
// instead (ui::Session).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    try {
        const std::vector<std::string> arguments = Arguments();
        if (arguments.size() > 1) {
            const std::wstring text = divevavavozo::Wide("one FILE only: '" + arguments[1] + "' is one too many");
            MessageBoxW(nullptr, text.c_str(), L"DivevaVavozo: error", MB_OK | MB_ICONERROR);
            return 2; // as for any other misuse of a command
        }
        return OpenWindow(instance, show, arguments);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, L"The system refused the window the memory or the thread it needs.", L"DivevaVavozo",
                    MB_OK | MB_ICONERROR);
    }
    return 1;
}
