#pragma once

#include "ui/core/functiontable.h"

#include <QTableWidget>

#include <vector>

namespace divevavavozo::ui {

// The table of the run's functions and blocks, one row each, sortable by
// any column; a row's index (Qt::UserRole of its first cell) is its place
// in the rows it was shown with.
class FunctionTableView final : public QTableWidget {
public:
    explicit FunctionTableView(QWidget* parent);

    void Show(const std::vector<TableRow>& rows);
    // The row selected, as an index into the rows shown; -1 for none.
    int SelectedRow() const;
};

} // namespace divevavavozo::ui
