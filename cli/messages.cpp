#include "cli/messages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

constexpr const char* Reset = "\33[m\33[K";

std::string Escape(std::string_view sgr)
{
    return "\33[" + std::string(sgr) + "m\33[K";
}

// Only numbers and ";" make a colour; anything else in the variable would
// reach the terminal as a command of its own.
bool IsColour(std::string_view sgr)
{
    return std::all_of(sgr.begin(), sgr.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// GCC's colours, or those GCC_COLORS gives ("error=01;31:warning=01;35:
// note=01;36:locus=01"), whose other names are GCC's own; set but empty, it
// turns colours off, as in GCC. Nothing when colours are off.
std::optional<Palette> PaletteOf(const char* gccColors)
{
    Palette palette{Escape("01;31"), Escape("01;35"), Escape("01;36"), Escape("01")};
    if (!gccColors)
        return palette;
    std::string_view rest(gccColors);
    if (rest.empty())
        return std::nullopt;
    while (!rest.empty()) {
        const std::string_view item = rest.substr(0, rest.find(':'));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const auto equals = item.find('=');
        if (equals == std::string_view::npos || !IsColour(item.substr(equals + 1)))
            continue;
        const std::string_view name = item.substr(0, equals);
        const std::string colour = Escape(item.substr(equals + 1));
        if (name == "error")
            palette.Error = colour;
        else if (name == "warning")
            palette.Warning = colour;
        else if (name == "note")
            palette.Note = colour;
        else if (name == "locus")
            palette.Locus = colour;
    }
    return palette;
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
                   "is set), always or never; alone, always; in the colours of GCC_COLORS")
        ->type_name("WHEN");
    app.add_option("--diagnostics-format", options.Format,
                   "text (the default), or json: the notes, warnings and errors as one JSON array on standard "
                   "error")
        ->type_name("FORMAT");
}

std::vector<std::string> WithColourAlone(int argc, const char* const* argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        const bool valueFollows = i + 1 < arguments.size() &&
                                  (arguments[i + 1] == "auto" || arguments[i + 1] == "always" ||
                                   arguments[i + 1] == "never");
        if (arguments[i] == "--color" && !valueFollows)
            arguments[i] = "--color=always";
    }
    return arguments;
}

std::string CheckMessageOptions(const MessageOptions& options)
{
    if (options.Color != "auto" && options.Color != "always" && options.Color != "never")
        return "--color is auto, always or never, not '" + options.Color + "'";
    if (options.Format != "text" && options.Format != "json")
        return "--diagnostics-format is text or json, not '" + options.Format + "'";
    return {};
}

Messages::Messages(const MessageOptions& options) : json_(options.Format == "json")
{
    if (!json_ && WantsColour(options.Color))
        palette_ = PaletteOf(std::getenv("GCC_COLORS"));
}

const std::string& Messages::ColourOf(Severity level) const
{
    switch (level) {
    case Severity::Note:
        return palette_->Note;
    case Severity::Warning:
        return palette_->Warning;
    case Severity::Error:
        break;
    }
    return palette_->Error;
}

// "FILE:LINE: ", the place bold.
void Messages::AddPlace(const std::string& file, std::size_t line)
{
    if (palette_)
        Add(palette_->Locus);
    Add(file);
    if (line != 0) {
        Add(":");
        Add(std::to_string(line));
    }
    Add(":");
    if (palette_)
        Add(Reset);
    Add(" ");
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
    if (!diagnostic.File.empty())
        AddPlace(diagnostic.File, diagnostic.Line);
    // With -g, the line of C as GCC gives it: "lcd.elf: lcd.c:47: warning: ...".
    if (diagnostic.SourceLine != 0)
        AddPlace(diagnostic.SourceFile, diagnostic.SourceLine);
    if (palette_)
        Add(ColourOf(diagnostic.Level));
    Add(SeverityText(diagnostic.Level));
    Add(":");
    if (palette_)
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

void Messages::PrintDone(const std::string& done, const std::string& file)
{
    if (!json_) {
        Add(Program);
        Add(": ");
        if (!file.empty()) {
            Add(file);
            Add(": ");
        }
        Add(done);
        Add("\n");
        return;
    }
    Diagnostic note{Severity::Note, done};
    note.Kind = "update";
    note.File = file;
    Print(note);
}

} // namespace divevavavozo::cli
