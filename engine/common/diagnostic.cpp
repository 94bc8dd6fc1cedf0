#include "engine/common/diagnostic.h"

#include "engine/common/platform.h"

#include <algorithm>
#include <utility>

namespace divevavavozo {

std::string SeverityText(Severity level)
{
    switch (level) {
    case Severity::Note:
        return "note";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        break;
    }
    return "error";
}

std::string DiagnosticSentence(const Diagnostic& diagnostic)
{
    return diagnostic.Fix.empty() ? diagnostic.Text : diagnostic.Text + "; " + diagnostic.Fix;
}

std::string DiagnosticText(const Diagnostic& diagnostic)
{
    return SeverityText(diagnostic.Level) + ": " + DiagnosticSentence(diagnostic);
}

std::string DiagnosticListingLine(const Diagnostic& diagnostic)
{
    if (diagnostic.Line != 0)
        return "'  " + diagnostic.File + ":" + std::to_string(diagnostic.Line) + ": " + DiagnosticText(diagnostic);
    return "'  " + DiagnosticText(diagnostic);
}

bool HasWarnings(const Diagnostics& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.Level != Severity::Note; });
}

void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic)
{
    listing.AppendLine(DiagnosticListingLine(diagnostic));
    problems.push_back(std::move(diagnostic));
}

} // namespace divevavavozo
