#pragma once

// The window's own services beside the conversion's: the folders kept
// between runs, and the error box.

#include "ui/core/fileselection.h"
#include "ui/core/messages.h"

#include <string>
#include <string_view>

class QWidget;

namespace divevavavozo::ui {

// Kept with QSettings, in the user's settings of the program.
class QtFolderMemory final : public FolderMemory {
public:
    std::string Recall(std::string_view key) const override;
    void Keep(std::string_view key, std::string_view value) override;
};

// A modal error box over `parent`.
class QtMessages final : public Messages {
public:
    explicit QtMessages(QWidget* parent) : parent_(parent) {}
    void ShowError(std::string_view title, std::string_view text) override;

private:
    QWidget* parent_;
};

} // namespace divevavavozo::ui
