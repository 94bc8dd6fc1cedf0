/*
 * Shows the report's rows in a read-only Qt table that the user can sort and select from by whole
 * rows. The constructor sets up headers and behaviour once; Show replaces the contents on each
 * call. Since sorting moves rows on screen, each name cell carries its row's index in the vector
 * given to Show, and SelectedRow reads it back from there.
 */
#include "ui/qt/functiontableview.h"

#include "ui/core/levelcolours.h"
#include "ui/qt/qstringutf8.h"

#include <QHeaderView>

#include <iterator>

namespace divevavavozo::ui {

namespace {

// The order must follow TableHeaders, which supplies the column count and the header texts.
enum Column { NameColumn, KindColumn, VerdictColumn, WhyColumn, WordsColumn, CarriesColumn };

// The new item has no owner until setItem gives it to the table. The tooltip holds the full text
// for cells too narrow to show it.
QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

} // namespace

FunctionTableView::FunctionTableView(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("functionTable"));
    QStringList headers;
    for (const std::string_view header : TableHeaders)
        headers << FromUtf8(header);
    setColumnCount(static_cast<int>(std::size(TableHeaders)));
    setHorizontalHeaderLabels(headers);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false); // Tab moves the focus on, as everywhere in the window
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setAcceptDrops(false);
}

void FunctionTableView::Show(const std::vector<TableRow>& rows)
{
    setSortingEnabled(false); // or rows move while they are filled
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TableRow& row = rows[static_cast<std::size_t>(i)];
        QTableWidgetItem* name = Cell(FromUtf8(row.Name));
        // If the vector's third row is sorted to the top, its name cell still says 2.
        name->setData(Qt::UserRole, i);
        setItem(i, NameColumn, name);
        setItem(i, KindColumn, Cell(FromUtf8(row.Kind)));
        QTableWidgetItem* verdict = Cell(FromUtf8(VerdictText(row)));
        const Colour ink = row.Runs ? RunsColour : CannotRunColour;
        verdict->setForeground(QColor(ink.Red, ink.Green, ink.Blue));
        setItem(i, VerdictColumn, verdict);
        setItem(i, WhyColumn, Cell(FromUtf8(row.Why)));
        QTableWidgetItem* words = Cell({});
        if (row.BlockWords) // a number, so that the column sorts by size
            words->setData(Qt::DisplayRole, static_cast<qulonglong>(*row.BlockWords));
        setItem(i, WordsColumn, words);
        setItem(i, CarriesColumn, Cell(FromUtf8(row.Carries)));
    }
    // Measures the cells, so it has to come after they are filled.
    resizeColumnsToContents();
    // Long reasons would otherwise push the columns after them out of view; the user can still
    // drag this one wider.
    setColumnWidth(WhyColumn, std::min(columnWidth(WhyColumn), 320));
    // Turning sorting on again also sorts the new rows by the column chosen in the header.
    setSortingEnabled(true);
}

// The result is an index into the rows last given to Show, not a position on screen; -1 means
// nothing is selected.
int FunctionTableView::SelectedRow() const
{
    const QList<QTableWidgetItem*> selected = selectedItems();
    for (const QTableWidgetItem* item : selected) {
        // Selecting a row selects all its cells, but only the name cell holds the index.
        if (item->column() == NameColumn)
            return item->data(Qt::UserRole).toInt();
    }
    return -1;
}

} // namespace divevavavozo::ui
