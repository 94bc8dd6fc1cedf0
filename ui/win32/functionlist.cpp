/*
 * Shows the rows handed to it in a report-view list control and lets the user sort and select
 * them. Show keeps a copy in rows_ and inserts an item for each row; sorting then moves the items
 * and leaves rows_ as it was, so painting, comparing and SelectedRow find a row through the item's
 * lParam, not its position. Notify is the way in for the control's messages: a header click sorts,
 * custom draw colours the cells, and a new selection is reported to the caller. FitColumns
 * measures rows_, so it has to run again after Show for the widths to suit new rows.
 */
#include "ui/win32/functionlist.h"

#include "engine/delivery/widetext.h"
#include "ui/core/levelcolours.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace divevavavozo::win32 {

// The wide forms of the list's messages are sent by name, since the
// ListView_ macros pick the narrow ones in a build without UNICODE.

namespace {

constexpr int VerdictColumn = 2;
constexpr int WhyColumn = 3;
constexpr int ColumnCount = static_cast<int>(std::size(ui::TableHeaders));
// Wide enough for most reasons; the row's lines beside the table hold them whole.
constexpr int WidestWhy = 320;

COLORREF Ink(ui::Colour colour)
{
    return RGB(colour.Red, colour.Green, colour.Blue);
}

} // namespace

FunctionList::FunctionList(HWND parent, HINSTANCE instance)
    : list_(parent ? CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                     WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 0,
                                     0, parent, nullptr, instance, nullptr)
                   : nullptr)
{
    // Without a parent or a control there is nothing to set up; Handle() then returns null, which
    // the owner has to check before using the list.
    if (!list_)
        return;
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int column = 0; column < ColumnCount; ++column) {
        std::wstring header = Wide(ui::TableHeaders[column]);
        LVCOLUMNW description{};
        description.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        description.pszText = header.data();
        description.cx = 80;
        description.iSubItem = column;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&description));
    }
}

void FunctionList::Show(const std::vector<ui::TableRow>& rows)
{
    // Copied before any item is inserted, since sorting and painting look rows up here by the
    // index in lParam.
    rows_ = rows;
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        std::wstring name = Wide(rows_[i].Name);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        item.lParam = static_cast<LPARAM>(i);
        const auto at = static_cast<WPARAM>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // Column 0 is the item's own text, set by the insertion, so the cells start at 1.
        for (int column = 1; column < ColumnCount; ++column) {
            std::wstring text = Wide(ui::CellText(rows_[i], static_cast<std::size_t>(column)));
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = text.data();
            SendMessageW(list_, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&cell));
        }
    }
    // A sort asked for before stays for a new run's rows.
    if (sortColumn_ >= 0)
        Arrange();
    // Turned on only after the sort, so the rows are not seen in their unsorted order; the whole
    // list is then invalidated because changes made with redraw off were not painted.
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void FunctionList::FitColumns(int dpi)
{
    // Measured here rather than by the list's own autosize, which measures
    // nothing while the list has never been shown.
    const auto measure = [this](const std::string& text) {
        const std::wstring wide = Wide(text);
        return static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    };
    const int padding = MulDiv(16, dpi, 96);
    // The header's text leaves room for the arrow of the sort.
    const int arrow = MulDiv(16, dpi, 96);
    for (int column = 0; column < ColumnCount; ++column) {
        // At 96 dpi a header of 40 pixels over a widest cell of 100 gives max(40 + 16, 100) + 16 =
        // 116.
        int width = measure(std::string(ui::TableHeaders[column])) + arrow;
        for (const ui::TableRow& row : rows_)
            width = std::max(width, measure(ui::CellText(row, static_cast<std::size_t>(column))));
        width += padding;
        // The cap scales too: 320 pixels at 96 dpi, 480 at 144.
        if (column == WhyColumn)
            width = std::min(width, MulDiv(WidestWhy, dpi, 96));
        ListView_SetColumnWidth(list_, column, width);
    }
}

int FunctionList::SelectedRow() const
{
    const int item = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    if (item < 0)
        return -1;
    // After a sort the item's position no longer tells its row, so the index is read back from
    // lParam.
    LVITEMW found{};
    found.mask = LVIF_PARAM;
    found.iItem = item;
    if (!SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&found)))
        return -1;
    return static_cast<int>(found.lParam);
}

void FunctionList::Sort(int column)
{
    // Compared before sortColumn_ is overwritten. Clicking column 2, 2, then 1 sorts ascending,
    // descending, ascending; the initial -1 matches no column, so the first click ascends.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    Arrange();
}

void FunctionList::Arrange()
{
    const int column = sortColumn_;
    // The callback captures nothing, as a plain function pointer requires, so all it needs travels
    // in this struct. It may live on the stack because the sort finishes before the call returns.
    struct Order {
        const std::vector<ui::TableRow>* Rows;
        std::size_t Column;
        bool Ascending;
    } order{&rows_, static_cast<std::size_t>(column), ascending_};
    ListView_SortItems(
        list_,
        [](LPARAM left, LPARAM right, LPARAM context) -> int {
            const auto& how = *reinterpret_cast<const Order*>(context);
            const auto& a = (*how.Rows)[static_cast<std::size_t>(left)];
            const auto& b = (*how.Rows)[static_cast<std::size_t>(right)];
            // Two less-than tests make a three-way result: -1 if a goes first, 1 if b does, 0 if
            // neither. Descending order flips only a non-zero sign.
            const int sign = ui::SortsBefore(a, b, how.Column) ? -1 : ui::SortsBefore(b, a, how.Column) ? 1 : 0;
            // Equal cells keep the run's order, whichever way the column sorts.
            if (sign == 0)
                return left < right ? -1 : left > right ? 1 : 0;
            return how.Ascending ? sign : -sign;
        },
        reinterpret_cast<LPARAM>(&order));
    // The arrow in the header says which column sorts, and which way.
    HWND header = ListView_GetHeader(list_);
    for (int i = 0; i < ColumnCount; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // The present format is read first so that its other flags survive; both arrows are then
        // cleared, which removes the one on the column sorted before.
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column)
            item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    const int selected = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    if (selected >= 0)
        ListView_EnsureVisible(list_, selected, FALSE);
}

// Each stage's answer asks for the next: the whole list, then each item, then each cell, where the
// colour is chosen.
LRESULT FunctionList::Paint(NMLVCUSTOMDRAW& draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        // Kept because a colour set for one cell would otherwise carry over to the cells after it.
        itemInk_ = draw.clrText;
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        // The verdict in the colour of its kind, except in the row selected,
        // whose colours are the selection's; the other cells as the list
        // draws them.
        const auto row = static_cast<std::size_t>(draw.nmcd.lItemlParam);
        // The position serves to ask the list for the item's state, while the lParam above finds
        // its row; after a sort the two can differ.
        const auto item = static_cast<int>(draw.nmcd.dwItemSpec);
        const bool selected = ListView_GetItemState(list_, item, LVIS_SELECTED) & LVIS_SELECTED;
        if (draw.iSubItem == VerdictColumn && row < rows_.size() && !selected)
            draw.clrText = Ink(rows_[row].Runs ? ui::RunsColour : ui::CannotRunColour);
        else
            draw.clrText = itemInk_;
        return CDRF_NEWFONT;
    }
    default: return CDRF_DODEFAULT;
    }
}

bool FunctionList::Notify(const NMHDR& header, LRESULT& result)
{
    result = 0;
    if (header.hwndFrom != list_)
        return false;
    switch (header.code) {
    case LVN_COLUMNCLICK:
        Sort(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return false;
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // True only on the change from unselected to selected. Moving from one row to another also
        // reports the old row losing its selection, which gives false here.
        return (change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
               !(change.uOldState & LVIS_SELECTED);
    }
    case NM_CUSTOMDRAW:
        // Paint answers partly by writing clrText into the list's own structure, hence the cast
        // away from const.
        result = Paint(reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header)));
        return false;
    default: return false;
    }
}

} // namespace divevavavozo::win32
