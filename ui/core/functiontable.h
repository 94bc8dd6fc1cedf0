#pragma once

// The table beside the listing: a row for each function of the run, and one
// for each block no function names (Merge's), read from the run's report
// alone, so that the window says what the command line says.

#include "engine/common/diagnostic.h"
#include "engine/run.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::ui {

struct TableRow {
    std::string Name;
    std::string Kind; // "function", "static helper" or "block"
    bool Runs = true;
    std::string Why; // the reasons it cannot run, joined by "; "
    // The block of the row's name (in Merge the one block, for every row).
    std::optional<std::size_t> BlockWords;
    std::string Carries; // "lcd_pos (24 words), .rodata (44 words), 1 stub"; empty when it carries nothing
};

// The columns' headers, in the order of the row's fields.
inline constexpr std::string_view TableHeaders[] = {"Name", "Kind", "Verdict", "Why", "Words", "Carries"};

std::vector<TableRow> TableRows(const RunReport& report);

// "runs" or "cannot run".
std::string_view VerdictText(const TableRow& row);

// The text of the row's cell in the column of TableHeaders[column]; the
// words as a decimal number, empty for a row without a block.
std::string CellText(const TableRow& row, std::size_t column);

// The order of a click on a column's header: by the cell's text, except the
// words, which sort as numbers, a row without a block before every other.
bool SortsBefore(const TableRow& left, const TableRow& right, std::size_t column);

// The listing lines of the run's problems about the row's function (those
// about the whole run as well, for a block's row).
std::vector<std::string> RowProblemLines(const RunReport& report, const TableRow& row);

} // namespace divevavavozo::ui
