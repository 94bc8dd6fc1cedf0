#pragma once

#include "engine/common/word.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace divevavavozo {

// A note changes nothing at run time and is never made fatal; a warning
// means code that may not run where it is loaded; an error means the run
// could not deliver.
enum class Severity { Note, Warning, Error };

// A problem found during a run. Text is a whole sentence; the other fields
// say, where they are known, what it is about, for the front ends that show
// it in their own form (a file and line before it, JSON for an editor).
struct Diagnostic {
    Diagnostic() = default;
    Diagnostic(Severity level, std::string text, std::string fix = {})
        : Level(level), Text(std::move(text)), Fix(std::move(fix))
    {
    }

    Severity Level = Severity::Warning;
    std::string Text; // what is the matter, naming the file where no File is given
    std::string Fix;  // what to do about it, briefly; empty when there is nothing to do
    // A stable name of the kind of problem ("section-address", "cannot-run", ...).
    std::string Kind;
    std::string File;      // the file it is about: the object, or the BASIC program
    std::size_t Line = 0;  // a line of File, counted from 1; 0 for none
    std::string Function;  // the function concerned
    std::optional<Word> Address; // of the word concerned
    std::optional<Word> Value;   // the word itself
    std::vector<std::string> Functions; // those named, for a line that names many
    // The line of C that Address comes from, from the object's line table (-g).
    std::string SourceFile;
    std::size_t SourceLine = 0; // counted from 1; 0 for none
};

using Diagnostics = std::vector<Diagnostic>;

// "note: ...", "warning: ..." or "error: ...".
std::string SeverityText(Severity level);

// The severity, the text and the fix: "warning: TEXT; FIX".
std::string DiagnosticText(const Diagnostic& diagnostic);

// The diagnostic as a comment line of the listing; one about a line of a
// file begins with "FILE:LINE: ".
std::string DiagnosticListingLine(const Diagnostic& diagnostic);

// Whether any of them is a warning or an error, which --fatal-warnings stops on.
bool HasWarnings(const Diagnostics& diagnostics);

class ListingPane;

// Shows the diagnostic in the listing now and keeps it for the caller.
void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic);

} // namespace divevavavozo
