/*
 * Shows the Windows open and save dialogs, keeps strings in the user's registry between runs, and
 * shows error boxes. Callers pass and receive UTF-8; the text is widened for each API call and
 * narrowed on the way back. Opening and saving share one routine and differ only in the final
 * call. An empty string stands for no answer, be it a cancelled or failed dialog or a value that
 * could not be read.
 */
#include "ui/win32/win32filedialogs.h"

#include "engine/delivery/widetext.h"

#include <commdlg.h>

#include <cwchar>

namespace divevavavozo::win32 {

namespace {

// Room for the longest path Windows takes, so no typed name is refused as too
// long for the buffer.
constexpr std::size_t PathRoom = 32768;

} // namespace

std::wstring DialogFilter(std::string_view filters)
{
    std::wstring filter;
    for (const ui::FilterPair& pair : ui::FilterPairs(filters)) {
        filter += Wide(pair.Description);
        filter += L'\0';
        filter += Wide(pair.Patterns);
        filter += L'\0';
    }
    return filter; // c_str() adds the closing NUL
}

std::string Win32FileDialogs::OpenFile(std::string_view title, std::string_view filters,
                                       const ui::DialogStart& start)
{
    return Ask(false, title, filters, start);
}

std::string Win32FileDialogs::SaveFile(std::string_view title, std::string_view filters,
                                       const ui::DialogStart& start)
{
    return Ask(true, title, filters, start);
}

std::string Win32FileDialogs::Ask(bool save, std::string_view title, std::string_view filters,
                                  const ui::DialogStart& start)
{
    // The dialog structure holds bare pointers into these strings, so they must be named locals
    // that outlive the call.
    const std::wstring wideTitle = Wide(title);
    const std::wstring filter = DialogFilter(filters);
    const std::wstring folder = Wide(start.Folder);
    std::wstring path(PathRoom, L'\0');
    const std::wstring suggested = Wide(start.FileName);
    // The strict comparison leaves room for a closing NUL: 32767 characters fit, while a name of
    // 32768 is dropped and the field starts empty.
    if (suggested.size() < PathRoom)
        path.replace(0, suggested.size(), suggested);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The name is taken as typed: no check that it exists, no question about
    // replacing it, no extension added (the file choice adds ".bas" itself).
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)))
        return {};
    // The buffer is still 32768 characters long here; cutting at the first NUL keeps the padding
    // out of the result.
    path.resize(std::wcslen(path.c_str()));
    return Utf8(path);
}

namespace {

constexpr wchar_t SettingsKey[] = L"Software\\DivevaVavozo";

} // namespace

std::string RegistryFolderMemory::Recall(std::string_view key) const
{
    std::wstring value(PathRoom, L'\0');
    // Counted in bytes, not characters: 32768 two-byte units make 65536.
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // A missing key, a missing value, one that is not REG_SZ and one too long for the buffer all
    // end here alike.
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, Wide(key).c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS)
        return {};
    value.resize(std::wcslen(value.c_str()));
    return Utf8(value);
}

void RegistryFolderMemory::Keep(std::string_view key, std::string_view value)
{
    HKEY settings = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &settings, nullptr) !=
        ERROR_SUCCESS)
        return; // nothing remembered then, which costs only a folder to find again
    const std::wstring wide = Wide(value);
    // The size is in bytes and includes the closing NUL, so four characters are stored as (4 + 1)
    // * 2 = 10.
    RegSetValueExW(settings, Wide(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(settings);
}

void Win32Messages::ShowError(std::string_view title, std::string_view text)
{
    // Blocks until the box is dismissed; the widened temporaries live until the call returns.
    MessageBoxW(owner_, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace divevavavozo::win32
