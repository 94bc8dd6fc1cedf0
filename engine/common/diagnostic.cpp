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

namespace {

// Appends the severity and the sentence: a run may give thousands.
void AppendText(std::string& to, const Diagnostic& diagnostic)
{
    to += SeverityText(diagnostic.Level);
    to += ": ";
    to += diagnostic.Text;
    if (!diagnostic.Fix.empty()) {
        to += "; ";
        to += diagnostic.Fix;
    }
}

} // namespace

std::string DiagnosticText(const Diagnostic& diagnostic)
{
    std::string text;
    text.reserve(diagnostic.Text.size() + diagnostic.Fix.size() + 12);
    AppendText(text, diagnostic);
    return text;
}

std::string DiagnosticListingLine(const Diagnostic& diagnostic)
{
    std::string line;
    line.reserve(diagnostic.Text.size() + diagnostic.Fix.size() + diagnostic.File.size() + 24);
    line += "'  ";
    if (diagnostic.Line != 0) {
        line += diagnostic.File;
        line += ":";
        line += std::to_string(diagnostic.Line);
        line += ": ";
    }
    if (diagnostic.SourceLine != 0) {
        line += diagnostic.SourceFile;
        line += ":";
        line += std::to_string(diagnostic.SourceLine);
        line += ": ";
    }
    AppendText(line, diagnostic);
    return line;
}

bool HasWarnings(const Diagnostics& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.Level != Severity::Note; });
}

void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic)
{
    if (listing.Shows())
        listing.AppendLine(DiagnosticListingLine(diagnostic));
    problems.push_back(std::move(diagnostic));
}

} // namespace divevavavozo
