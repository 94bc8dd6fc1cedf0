#include "cli/messages.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace divevavavozo::cli {

namespace {

// GCC's colours: the place bold, the severity in its colour.
constexpr const char* Bold = "\33[01m\33[K";
constexpr const char* Reset = "\33[m\33[K";

const char* ColourOf(Severity level)
{
    switch (level) {
    case Severity::Note:
        return "\33[01;36m\33[K";
    case Severity::Warning:
        return "\33[01;35m\33[K";
    case Severity::Error:
        break;
    }
    return "\33[01;31m\33[K";
}

bool StandardErrorIsATerminal()
{
#ifdef _WIN32
    if (!_isatty(_fileno(stderr)))
        return false;
    // The console shows the colours only once it is asked to.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && term && std::strcmp(term, "dumb") != 0;
#endif
}

bool WantsColour(const std::string& choice)
{
    if (choice == "always")
        return true;
    if (choice == "never")
        return false;
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour)
        return false;
    return StandardErrorIsATerminal();
}

nlohmann::ordered_json OrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

nlohmann::ordered_json OrNull(const std::optional<Word>& word)
{
    return word ? nlohmann::ordered_json(HexText(*word)) : nlohmann::ordered_json();
}

nlohmann::ordered_json AsJson(const Diagnostic& diagnostic)
{
    nlohmann::ordered_json object{
        {"level", SeverityText(diagnostic.Level)},
        {"kind", OrNull(diagnostic.Kind)},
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
    return object;
}

void Write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

void PrintMessage(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", Program, static_cast<int>(message.size()), message.data());
}

void DeclareMessageOptions(CLI::App& app, MessageOptions& options)
{
    app.add_option("--color", options.Color,
                   "colour the messages: auto (the default: where standard error is a terminal, unless NO_COLOR "
                   "is set), always or never")
        ->type_name("WHEN");
    app.add_option("--diagnostics-format", options.Format,
                   "text (the default), or json: the notes, warnings and errors as one JSON array on standard "
                   "error")
        ->type_name("FORMAT");
}

std::string CheckMessageOptions(const MessageOptions& options)
{
    if (options.Color != "auto" && options.Color != "always" && options.Color != "never")
        return "--color is auto, always or never, not '" + options.Color + "'";
    if (options.Format != "text" && options.Format != "json")
        return "--diagnostics-format is text or json, not '" + options.Format + "'";
    return {};
}

Messages::Messages(const MessageOptions& options)
    : json_(options.Format == "json"), colour_(!json_ && WantsColour(options.Color))
{
}

Messages::~Messages()
{
    if (json_)
        pending_ = "[" + pending_ + "]\n";
    Write(pending_);
    std::fflush(stderr);
}

// Standard error is unbuffered: the lines go out in large pieces, since an
// object full of warnings gives thousands.
void Messages::Add(std::string_view text)
{
    pending_ += text;
    if (!json_ && pending_.size() >= std::size_t{1} << 16) {
        Write(pending_);
        pending_.clear();
    }
}

void Messages::Print(const Diagnostic& diagnostic)
{
    if (json_) {
        if (!pending_.empty())
            Add(",");
        Add(AsJson(diagnostic).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        return;
    }
    if (diagnostic.Line == 0) {
        Add(Program);
        Add(": ");
    }
    if (!diagnostic.File.empty()) {
        if (colour_)
            Add(Bold);
        Add(diagnostic.File);
        if (diagnostic.Line != 0) {
            Add(":");
            Add(std::to_string(diagnostic.Line));
        }
        Add(":");
        if (colour_)
            Add(Reset);
        Add(" ");
    }
    // GCC's place: "lcd.c:47: ".
    if (diagnostic.SourceLine != 0) {
        if (colour_)
            Add(Bold);
        Add(diagnostic.SourceFile);
        Add(":");
        Add(std::to_string(diagnostic.SourceLine));
        Add(":");
        if (colour_)
            Add(Reset);
        Add(" ");
    }
    if (colour_)
        Add(ColourOf(diagnostic.Level));
    Add(SeverityText(diagnostic.Level));
    Add(":");
    if (colour_)
        Add(Reset);
    Add(" ");
    Add(diagnostic.Text);
    if (!diagnostic.Fix.empty()) {
        Add("; ");
        Add(diagnostic.Fix);
    }
    Add("\n");
}

void Messages::PrintProblems(const RunReport& report, bool errorsOnly)
{
    PrintProblems(report.Problems, errorsOnly);
}

void Messages::PrintProblems(const Diagnostics& problems, bool errorsOnly)
{
    for (const auto& problem : problems) {
        if (!errorsOnly || problem.Level == Severity::Error)
            Print(problem);
    }
}

void Messages::PrintDone(const std::string& done)
{
    if (!json_) {
        Add(Program);
        Add(": ");
        Add(done);
        Add("\n");
        return;
    }
    Diagnostic note{Severity::Note, done};
    note.Kind = "update";
    Print(note);
}

} // namespace divevavavozo::cli
