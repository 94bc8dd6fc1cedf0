#pragma once

#include <string>
#include <vector>

namespace divevavavozo {

enum class Severity { Warning, Error };

// A problem found during a run. Text is a whole sentence that names the file
// concerned where there is one.
struct Diagnostic {
    Severity Level = Severity::Warning;
    std::string Text;
};

using Diagnostics = std::vector<Diagnostic>;

// "warning: ..." or "error: ...".
std::string DiagnosticText(const Diagnostic& diagnostic);

// The diagnostic as a comment line of the listing.
std::string DiagnosticListingLine(const Diagnostic& diagnostic);

class ListingPane;

// Shows the diagnostic in the listing now and keeps it for the caller.
void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic);

} // namespace divevavavozo
