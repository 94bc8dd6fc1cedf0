#include "engine/common/diagnostic.h"

#include "engine/common/controlsshown.h"
#include "engine/common/platform.h"

#include <nlohmann/json.hpp>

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

std::string_view KindName(DiagnosticKind kind)
{
    return RowOf(kind).Name;
}

namespace {

constexpr const char* TerminalReset = "\33[m\33[K";

// What an update did ("replaced lcd_put") is told as it is, without a level.
bool ShowsLevel(const Diagnostic& diagnostic)
{
    return diagnostic.Kind != DiagnosticKind::Update;
}

// Names from the object go into the sentence as they are; shown here so
// that each diagnostic stays one line and commands nothing of a terminal.
void AppendSentence(std::string& to, const Diagnostic& diagnostic)
{
    AppendShowingControls(to, diagnostic.Text);
    if (!diagnostic.Fix.empty()) {
        to += "; ";
        AppendShowingControls(to, diagnostic.Fix);
    }
}

// Appends the severity and the sentence: a run may give thousands.
void AppendText(std::string& to, const Diagnostic& diagnostic)
{
    if (ShowsLevel(diagnostic)) {
        to += SeverityText(diagnostic.Level);
        to += ": ";
    }
    AppendSentence(to, diagnostic);
}

// "FILE:LINE: ", or "FILE: " without a line, the place in the locus colour.
void AppendPlace(std::string& to, const std::string& file, std::size_t line, const Palette* palette)
{
    if (palette)
        to += palette->Locus;
    to += file;
    if (line != 0) {
        to += ":";
        to += std::to_string(line);
    }
    to += ":";
    if (palette && !palette->Locus.empty())
        to += TerminalReset;
    to += " ";
}

const std::string& ColourOf(Severity level, const Palette& palette)
{
    switch (level) {
    case Severity::Note:
        return palette.Note;
    case Severity::Warning:
        return palette.Warning;
    case Severity::Error:
        break;
    }
    return palette.Error;
}

nlohmann::ordered_json OrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

nlohmann::ordered_json OrNull(const std::optional<Word>& word)
{
    return word ? nlohmann::ordered_json(HexText(*word)) : nlohmann::ordered_json();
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
    // The listing is about one object, so only a line of a file, or an
    // error, which a window shows apart from the listing too, names its file.
    if (!diagnostic.File.empty() && (diagnostic.Line != 0 || diagnostic.Level == Severity::Error))
        AppendPlace(line, diagnostic.File, diagnostic.Line, nullptr);
    if (diagnostic.SourceLine != 0)
        AppendPlace(line, diagnostic.SourceFile, diagnostic.SourceLine, nullptr);
    AppendText(line, diagnostic);
    return line;
}

void AppendTerminalLine(std::string& to, const Diagnostic& diagnostic, std::string_view program,
                        const Palette* palette)
{
    // A line of a file is told as the file's, as a compiler tells it.
    if (diagnostic.Line == 0) {
        to += program;
        to += ": ";
    }
    if (!diagnostic.File.empty())
        AppendPlace(to, diagnostic.File, diagnostic.Line, palette);
    // With -g, the line of C as GCC gives it: "lcd.elf: lcd.c:47: warning: ...".
    if (diagnostic.SourceLine != 0)
        AppendPlace(to, diagnostic.SourceFile, diagnostic.SourceLine, palette);
    if (ShowsLevel(diagnostic)) {
        const std::string* colour = palette ? &ColourOf(diagnostic.Level, *palette) : nullptr;
        if (colour)
            to += *colour;
        to += SeverityText(diagnostic.Level);
        to += ":";
        if (colour && !colour->empty())
            to += TerminalReset;
        to += " ";
    }
    AppendSentence(to, diagnostic);
    to += "\n";
}

std::string DiagnosticJson(const Diagnostic& diagnostic)
{
    nlohmann::ordered_json object{
        {"level", SeverityText(diagnostic.Level)},
        {"kind", std::string(KindName(diagnostic.Kind))},
        {"file", OrNull(diagnostic.File)},
        {"line", diagnostic.Line == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(diagnostic.Line)},
        {"function", OrNull(diagnostic.Function)},
        {"address", OrNull(diagnostic.Address)},
        {"word", OrNull(diagnostic.Value)},
        {"message", diagnostic.Text},
        {"fix", OrNull(diagnostic.Fix)},
    };
    if (!diagnostic.Functions.empty())
        object["functions"] = diagnostic.Functions;
    if (diagnostic.SourceLine != 0) {
        object["source_file"] = diagnostic.SourceFile;
        object["source_line"] = diagnostic.SourceLine;
    }
    // A name in the object need not be UTF-8; JSON must be.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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

void Report(const Platform& platform, Diagnostics& problems, Diagnostic diagnostic)
{
    if (!platform.Problems) {
        Report(platform.Listing, problems, std::move(diagnostic));
        return;
    }
    if (platform.Listing.Shows())
        platform.Listing.AppendLine(DiagnosticListingLine(diagnostic));
    platform.Problems->Take(diagnostic);
}

} // namespace divevavavozo
