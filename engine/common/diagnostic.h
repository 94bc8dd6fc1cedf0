#pragma once

#include "engine/common/diagnostickind.h"
#include "engine/common/word.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace divevavavozo {

// A problem found during a run. Text is a whole sentence; the other fields
// say, where they are known, what it is about, for the front ends that show
// it in their own form (a file and line before it, JSON for an editor).
// Its level, and its fix unless it is given one, come from its kind's row.
struct Diagnostic {
    Diagnostic(DiagnosticKind kind, std::string text)
        : Level(RowOf(kind).Level), Text(std::move(text)), Fix(RowOf(kind).Fix), Kind(kind)
    {
    }
    Diagnostic(DiagnosticKind kind, std::string text, std::string fix)
        : Level(RowOf(kind).Level), Text(std::move(text)), Fix(std::move(fix)), Kind(kind)
    {
    }

    Severity Level = Severity::Warning;
    std::string Text; // what is the matter; the file it is about is File, not part of it
    std::string Fix;  // what to do about it, briefly; empty when there is nothing to do
    DiagnosticKind Kind;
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

// "note", "warning" or "error".
std::string SeverityText(Severity level);

// The kind's stable name: "section-address", "cannot-run", ...
std::string_view KindName(DiagnosticKind kind);

// The severity and the sentence: "warning: TEXT; FIX".
std::string DiagnosticText(const Diagnostic& diagnostic);

// The three forms of a diagnostic, made here alone.
//
// A comment line of the listing, which is about one object: one about a line
// of a file begins with "FILE:LINE: ", one with a source line "lcd.c:47: ".
std::string DiagnosticListingLine(const Diagnostic& diagnostic);

// The escape sequences of the severities and of a message's place; empty
// ones colour nothing.
struct Palette {
    std::string Error, Warning, Note, Locus;
};

// A line on a terminal, as compilers give it: "PROGRAM: lcd.elf: lcd.c:47:
// warning: TEXT; FIX" and a line end, "game.bas:12: error: ..." for a line
// of a file, coloured when a palette is given. Appended: a run may give
// thousands.
void AppendTerminalLine(std::string& to, const Diagnostic& diagnostic, std::string_view program,
                        const Palette* palette = nullptr);

// A JSON object for editors and CI: level, kind, file, line, function,
// address, word, message and fix (null where unknown), then functions and
// the source line where there are any.
std::string DiagnosticJson(const Diagnostic& diagnostic);

// Whether any of them is a warning or an error, which --fatal-warnings stops on.
bool HasWarnings(const Diagnostics& diagnostics);

class ListingPane;
struct Platform;

// Takes a run's diagnostics one at a time, as they are reported: an object
// full of warnings gives hundreds of thousands, too many to hold at once.
class DiagnosticReceiver {
public:
    virtual ~DiagnosticReceiver() = default;
    virtual void Take(const Diagnostic& diagnostic) = 0;
};

// Shows the diagnostic in the listing now and keeps it for the caller.
void Report(ListingPane& listing, Diagnostics& problems, Diagnostic diagnostic);

// The same, handing it to the platform's receiver instead of keeping it
// where the platform has one.
void Report(const Platform& platform, Diagnostics& problems, Diagnostic diagnostic);

} // namespace divevavavozo
