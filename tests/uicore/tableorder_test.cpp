// The cells and the order of the table that the Windows window sorts itself.
#include "ui/core/functiontable.h"
#include "ui/core/windowlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using divevavavozo::ui::CellText;
using divevavavozo::ui::PaneIn;
using divevavavozo::ui::SortsBefore;
using divevavavozo::ui::TableRow;

namespace {

constexpr std::size_t WordsColumn = 4;

// The rows stand in no column's sorted order, so each expected order takes a real sort. "cell" has
// no word count, which is not the same as a count of 0.
std::vector<TableRow> Rows()
{
    return {
        {"lcd_put", "function", true, "", 20, "lcd_pos (24 words)"},
        {"cell", "static helper", true, "", std::nullopt, ""},
        {"lcd_line", "function", false, "calls lcd_frames", 146, ""},
        {"lcd_pos", "function", true, "", 9, ""},
    };
}

std::string NamesSortedBy(std::size_t column)
{
    std::vector<TableRow> rows = Rows();
    // A stable sort leaves equal cells in the order of Rows(), which makes ties predictable: by
    // column 1 the three "function" rows stay lcd_put, lcd_line, lcd_pos, and "static helper"
    // follows them.
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const TableRow& a, const TableRow& b) { return SortsBefore(a, b, column); });
    std::string names;
    for (const auto& row : rows)
        names += row.Name + " ";
    return names;
}

TEST(TableOrder, EachColumnSortsByWhatItShows)
{
    struct Case {
        std::size_t Column;
        const char* Names;
    };
    const Case cases[] = {
        {0, "cell lcd_line lcd_pos lcd_put "},
        {1, "lcd_put lcd_line lcd_pos cell "},
        // "cannot run" before "runs", as the words read.
        {2, "lcd_line lcd_put cell lcd_pos "},
        // As numbers, not as text ("146" < "20" < "9"); no block first.
        {WordsColumn, "cell lcd_pos lcd_put lcd_line "},
        {5, "cell lcd_line lcd_pos lcd_put "},
    };
    for (const auto& test : cases)
        EXPECT_EQ(NamesSortedBy(test.Column), test.Names) << "column " << test.Column;
}

TEST(TableOrder, CellsShowTheRowsFields)
{
    // A copy, since the vector that Rows() returns is gone after this statement.
    const TableRow row = Rows()[2];
    std::vector<std::string> cells;
    // The bound comes from the headers, so a column added there gives a seventh cell and fails the
    // comparison below until it is listed.
    for (std::size_t column = 0; column < std::size(divevavavozo::ui::TableHeaders); ++column)
        cells.push_back(CellText(row, column));
    EXPECT_EQ(cells, (std::vector<std::string>{"lcd_line", "function", "cannot run", "calls lcd_frames", "146", ""}));
    // A missing count shows as an empty cell, not as "0".
    EXPECT_EQ(CellText(Rows()[1], WordsColumn), "");
}

TEST(WindowLayout, PaneMarginsGrowWithTheDotsPerInch)
{
    struct Case {
        int Width, Height, Dpi;
        int X, Y, PaneWidth, PaneHeight;
    };
    // At 96 dots per inch the pane starts at 5,35 and is 20 narrower and 40 lower than the
    // window's area, whatever its size. At 144 these grow by half, with halves rounded up: 7.5
    // gives 8, 52.5 gives 53, and 1170 - 30 leaves 1140.
    const Case cases[] = {
        {780, 640, 96, 5, 35, 760, 600},
        {1000, 800, 96, 5, 35, 980, 760},
        {1170, 960, 144, 8, 53, 1140, 900},
        {1280, 1000, 192, 10, 70, 1240, 920},
    };
    for (const auto& test : cases) {
        const auto pane = PaneIn(test.Width, test.Height, test.Dpi);
        // Compared as one vector, so a failure prints all four numbers together.
        EXPECT_EQ((std::vector<int>{pane.X, pane.Y, pane.Width, pane.Height}),
                  (std::vector<int>{test.X, test.Y, test.PaneWidth, test.PaneHeight}))
            << test.Width << "x" << test.Height << " at " << test.Dpi;
    }
}

} // namespace
