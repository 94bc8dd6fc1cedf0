#pragma once

#include "ui/core/functiontable.h"

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <vector>

namespace divevavavozo::win32 {

// The table of the run's functions and blocks: a report-view list, one row
// each, sorted by a click on a column's header (a second click reverses).
// Each item's lParam is its row's index in the rows shown.
class FunctionList {
public:
    FunctionList(HWND parent, HINSTANCE instance);
    FunctionList(const FunctionList&) = delete;
    FunctionList& operator=(const FunctionList&) = delete;

    HWND Handle() const { return list_; }
    void Show(const std::vector<ui::TableRow>& rows);
    // The row selected, as an index into the rows shown; -1 for none.
    int SelectedRow() const;
    // Columns as wide as their contents at `dpi`, the reasons kept narrow.
    void FitColumns(int dpi);
    // Takes the list's notifications: true when the selection changed, so
    // that the window shows the row's lines. `result` is what to answer.
    bool Notify(const NMHDR& header, LRESULT& result);

private:
    void Sort(int column);
    // Puts the items in the order of the sort column, which way it sorts.
    void Arrange();
    LRESULT Paint(NMLVCUSTOMDRAW& draw);

    HWND list_;
    std::vector<ui::TableRow> rows_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    COLORREF itemInk_ = 0; // the text colour the list gives the item drawn
};

} // namespace divevavavozo::win32
