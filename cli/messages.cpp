#include "cli/messages.h"

#include <cstdio>

namespace divevavavozo::cli {

void PrintMessage(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", Program, static_cast<int>(message.size()), message.data());
}

void PrintProblems(const RunReport& report, bool errorsOnly)
{
    PrintProblems(report.Problems, errorsOnly);
}

void PrintProblems(const Diagnostics& problems, bool errorsOnly)
{
    for (const auto& problem : problems) {
        if (!errorsOnly || problem.Level == Severity::Error)
            PrintMessage(DiagnosticText(problem));
    }
}

} // namespace divevavavozo::cli
