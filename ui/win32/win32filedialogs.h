#pragma once

#include "ui/core/fileselection.h"
#include "ui/core/messages.h"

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

    std::string OpenFile(std::string_view title, std::string_view filters, const ui::DialogStart& start) override;
    std::string SaveFile(std::string_view title, std::string_view filters, const ui::DialogStart& start) override;

private:
    std::string Ask(bool save, std::string_view title, std::string_view filters, const ui::DialogStart& start);

    HWND owner_;
};

// The folders kept between runs, under HKEY_CURRENT_USER\Software\DivevaVavozo.
class RegistryFolderMemory final : public ui::FolderMemory {
public:
    std::string Recall(std::string_view key) const override;
    void Keep(std::string_view key, std::string_view value) override;
};

// An error box over `owner`.
class Win32Messages final : public ui::Messages {
public:
    explicit Win32Messages(HWND owner) : owner_(owner) {}
    void ShowError(std::string_view title, std::string_view text) override;

private:
    HWND owner_;
};

} // namespace divevavavozo::win32
