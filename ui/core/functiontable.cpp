/*
 * Turns a run's report into the rows of a table, and gives each row its cell texts, sort order and
 * problem lines. TableRows matches blocks to functions by name, and a block without a function of
 * its name gets a row of its own after the functions. The other public functions work from a
 * finished row; RowProblemLines also needs the report, to match problems against the row's name
 * and kind.
 */
#include "ui/core/functiontable.h"

#include <algorithm>
#include <iterator>

namespace divevavavozo::ui {

namespace {

std::string Joined(const std::vector<std::string>& parts, std::string_view between)
{
    std::string joined;
    for (const auto& part : parts) {
        // The separator depends on the text so far, so empty parts at the front bring none with
        // them.
        if (!joined.empty())
            joined += between;
        joined += part;
    }
    return joined;
}

std::string CarriesText(const BlockSummary& block)
{
    std::vector<std::string> parts = block.Carries;
    if (block.Stubs > 0)
        parts.push_back(std::to_string(block.Stubs) + (block.Stubs == 1 ? " stub" : " stubs"));
    return Joined(parts, ", ");
}

// The pointer leads into report.Blocks and holds only while that vector is unchanged; null means
// no block has the name.
const BlockSummary* BlockNamed(const RunReport& report, std::string_view name)
{
    const auto found = std::find_if(report.Blocks.begin(), report.Blocks.end(),
                                    [&](const BlockSummary& block) { return block.Name == name; });
    return found == report.Blocks.end() ? nullptr : &*found;
}

bool NamesAFunction(const RunReport& report, std::string_view name)
{
    return std::any_of(report.Functions.begin(), report.Functions.end(),
                       [&](const FunctionVerdict& function) { return function.Name == name; });
}

void DescribeBlock(TableRow& row, const BlockSummary& block)
{
    row.BlockWords = block.Words;
    row.Carries = CarriesText(block);
}

// A problem can name one function, a list of them, or both; either match is enough.
bool IsAbout(const Diagnostic& problem, std::string_view name)
{
    return problem.Function == name ||
           std::find(problem.Functions.begin(), problem.Functions.end(), name) != problem.Functions.end();
}

} // namespace

std::vector<TableRow> TableRows(const RunReport& report)
{
    // One block that no function names holds them all: Merge's.
    const BlockSummary* merged = report.Blocks.size() == 1 && !NamesAFunction(report, report.Blocks.front().Name)
                                     ? &report.Blocks.front()
                                     : nullptr;
    std::vector<TableRow> rows;
    // Counted while the function rows are built, because the verdict of the block rows below
    // depends on the full total.
    std::size_t cannotRun = 0;
    for (const auto& function : report.Functions) {
        TableRow row{std::string(function.Name), function.Listed ? "function" : "static helper", function.Runs,
                     Joined(function.Reasons, "; "), std::nullopt, {}};
        // With a merged block of 120 words every function row shows 120; otherwise a function
        // without its own block keeps BlockWords empty.
        if (const BlockSummary* block = merged ? merged : BlockNamed(report, function.Name))
            DescribeBlock(row, *block);
        cannotRun += function.Runs ? 0 : 1;
        rows.push_back(std::move(row));
    }
    for (const auto& block : report.Blocks) {
        if (NamesAFunction(report, block.Name))
            continue;
        // A block row runs only if no function failed. With 2 failures among 5 functions its Why
        // reads "2 of 5 functions cannot run".
        TableRow row{std::string(block.Name), "block", cannotRun == 0, {}, std::nullopt, {}};
        if (cannotRun > 0)
            row.Why = std::to_string(cannotRun) + " of " + std::to_string(report.Functions.size()) +
                      " functions cannot run";
        DescribeBlock(row, block);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string_view VerdictText(const TableRow& row)
{
    return row.Runs ? "runs" : "cannot run";
}

namespace {

enum Column : std::size_t { NameColumn, KindColumn, VerdictColumn, WhyColumn, WordsColumn, CarriesColumn };
// Stops the build if a header is added or removed without its column; the order of the two lists
// still has to be matched by hand.
static_assert(std::size(TableHeaders) == CarriesColumn + 1);

} // namespace

std::string CellText(const TableRow& row, std::size_t column)
{
    switch (column) {
    case NameColumn: return row.Name;
    case KindColumn: return row.Kind;
    case VerdictColumn: return std::string(VerdictText(row));
    case WhyColumn: return row.Why;
    case WordsColumn: return row.BlockWords ? std::to_string(*row.BlockWords) : std::string();
    case CarriesColumn: return row.Carries;
    // A column past the last gives an empty text, so sorting by one treats all rows as equal.
    default: return {};
    }
}

bool SortsBefore(const TableRow& left, const TableRow& right, std::size_t column)
{
    // Compared as text, "100" would come before "24".
    if (column == WordsColumn)
        return left.BlockWords < right.BlockWords; // an empty optional is less than any number
    return CellText(left, column) < CellText(right, column);
}

std::vector<std::string> RowProblemLines(const RunReport& report, const TableRow& row)
{
    std::vector<std::string> lines;
    for (const auto& problem : report.Problems) {
        // A problem that names no function at all concerns the whole run and is shown only under
        // block rows.
        const bool aboutTheRun = problem.Function.empty() && problem.Functions.empty();
        if (IsAbout(problem, row.Name) || (row.Kind == "block" && aboutTheRun))
            lines.push_back(DiagnosticListingLine(problem));
    }
    return lines;
}

} // namespace divevavavozo::ui
