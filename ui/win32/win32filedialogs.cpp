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

std::string Win32FileDialogs::OpenFile(std::string_view title, std::string_view filters)
{
    return Ask(false, title, filters);
}

std::string Win32FileDialogs::SaveFile(std::string_view title, std::string_view filters)
{
    return Ask(true, title, filters);
}

std::string Win32FileDialogs::Ask(bool save, std::string_view title, std::string_view filters)
{
    const std::wstring wideTitle = Wide(title);
    const std::wstring filter = DialogFilter(filters);
    std::wstring path(PathRoom, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = wideTitle.c_str();
    // The name is taken as typed: no check that it exists, no question about
    // replacing it, no extension added (the file choice adds ".bas" itself).
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)))
        return {};
    path.resize(std::wcslen(path.c_str()));
    return Utf8(path);
}

} // namespace divevavavozo::win32
