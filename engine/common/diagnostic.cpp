#include "engine/common/diagnostic.h"

#include "engine/common/platform.h"

#include <utility>

namespace divevavavozo {

std::string DiagnosticText(const Diagnostic& diagnostic)
{
    return (diagnostic.Level == Severity::Error ? "error: " : "warning: ") + diagnostic.Text;
}

std::string DiagnosticListingLine(const Diagnostic& diagnostic)
{
    return "'  " + DiagnosticText(diagnostic);
}

void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic)
{
    listing.AppendLine(DiagnosticListingLine(diagnostic));
    problems.push_back(std::move(diagnostic));
}

} // namespace divevavavozo
