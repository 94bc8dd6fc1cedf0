#pragma once

#include "ui/core/fileselection.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace divevavavozo::win32 {

// "ELF File|*.elf|All files (*.*)|*.*" as the common dialogs take it: each
// description and pattern ended by a NUL, the list by one more.
std::wstring DialogFilter(std::string_view filters);

// The common open and save dialogs, modal over `owner`.
class Win32FileDialogs final : public ui::FileDialogs {
public:
    explicit Win32FileDialogs(HWND owner) : owner_(owner) {}

    std::string OpenFile(std::string_view title, std::string_view filters) override;
    std::string SaveFile(std::string_view title, std::string_view filters) override;

private:
    std::string Ask(bool save, std::string_view title, std::string_view filters);

    HWND owner_;
};

} // namespace divevavavozo::win32
