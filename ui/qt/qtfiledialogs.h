#pragma once

#include "ui/core/fileselection.h"

#include <QFileDialog>
#include <QStringList>

#include <string>
#include <string_view>

class QWidget;

namespace divevavavozo::ui {

// "ELF File|*.elf|All files (*.*)|*.*" as Qt's name filters, one per pair:
// "ELF File (*.elf)", "All files (*.*) (*)". Qt reads the last parenthesised
// group as the patterns, so a description may show patterns of its own. Outside
// Windows "*.*" misses names without a dot, so there it becomes "*".
QStringList QtNameFilters(std::string_view filters);

// Qt's file dialogs, modal over `parent`.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}

    std::string OpenFile(std::string_view title, std::string_view filters, const DialogStart& start) override;
    std::string SaveFile(std::string_view title, std::string_view filters, const DialogStart& start) override;

private:
    std::string Ask(QFileDialog::AcceptMode mode, std::string_view title, std::string_view filters,
                    const DialogStart& start);

    QWidget* parent_;
};

} // namespace divevavavozo::ui
