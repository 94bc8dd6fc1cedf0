/*
 * Carries diagnostics to standard error as terminal lines or as one JSON array, and decides
 * whether they are coloured. Messages gathers its output in pending_, which Spill writes out in
 * pieces and the destructor finishes, so the last messages appear when the object is destroyed.
 * Take applies the options of a run and passes on to Print, which formats whatever it is given.
 * PrintMessage stands apart and writes at once, with no format or colour.
 */
#include "cli/messages.h"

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
    // The defaults; an entry of GCC_COLORS below replaces its own colour and leaves the others as
    // they are.
    Palette palette{Escape("01;31"), Escape("01;35"), Escape("01;36"), Escape("01")};
    if (!gccColors)
        return palette;
    std::string_view rest(gccColors);
    if (rest.empty())
        return std::nullopt;
    while (!rest.empty()) {
        // From "error=31:note=36" the first pass takes the 8 characters "error=31" and drops 9
        // with the colon. The last item has no colon, so min keeps the drop at the 7 characters
        // left.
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
    // A console that refuses the mode makes this false, so it gets plain text instead of raw
    // escape sequences.
    return console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && term && std::strcmp(term, "dumb") != 0;
#endif
}

bool WantsColour(const std::string& choice)
{
    // The option outranks the environment: NO_COLOR is read for "auto" alone, and counts only when
    // it is not empty.
    if (choice == "always")
        return true;
    if (choice == "never")
        return false;
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour)
        return false;
    return StandardErrorIsATerminal();
}

void Write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

void PrintMessage(std::string_view message)
{
    // The precision bounds the read, since a string_view need not end in a null character.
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
    // Starts past the program's name. "--color lcd.elf" becomes "--color=always" with lcd.elf left
    // as an input, while "--color never" stays as it is for the parser to join.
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

Messages::Messages(const MessageOptions& options, bool errorsOnly, bool listed)
    : json_(options.Format == "json"), errorsOnly_(errorsOnly), listed_(listed)
{
    // JSON never gets a palette, not even with --color=always, as escape sequences would spoil it
    // for a parser.
    if (!json_ && WantsColour(options.Color))
        palette_ = PaletteOf(std::getenv("GCC_COLORS"));
}

Messages::~Messages()
{
    // The "[" is still owed when nothing was spilled, so a run without diagnostics gives "[]",
    // which is valid JSON.
    if (json_) {
        if (!opened_)
            pending_.insert(0, "[");
        pending_ += "]\n";
    }
    Write(pending_);
    std::fflush(stderr);
}

// Standard error is unbuffered: the lines go out in large pieces, since an
// object full of warnings gives thousands. The JSON array goes out in pieces
// too, but not beside the listing, which would break into it.
void Messages::Spill()
{
    // A piece is 65536 bytes or more. JSON beside a listing is held back whole until the
    // destructor writes it.
    if (pending_.size() < std::size_t{1} << 16 || (json_ && listed_))
        return;
    if (json_ && !opened_) {
        Write("[");
        opened_ = true;
    }
    Write(pending_);
    pending_.clear();
}

void Messages::Print(const Diagnostic& diagnostic)
{
    if (json_) {
        // The comma goes before an element, and any_ outlives a spill. An empty pending_ would not
        // do as the test: the first element of a later piece needs its comma too.
        if (any_)
            pending_ += ",";
        pending_ += DiagnosticJson(diagnostic);
    } else {
        AppendTerminalLine(pending_, diagnostic, Program, palette_ ? &*palette_ : nullptr);
    }
    any_ = true;
    Spill();
}

void Messages::Take(const Diagnostic& diagnostic)
{
    // The listing shows them as text already.
    if (listed_ && !json_)
        return;
    // The --quiet filter sits here and not in Print, so direct calls to Print get through whatever
    // errorsOnly_ says.
    if (!errorsOnly_ || diagnostic.Level == Severity::Error)
        Print(diagnostic);
}

void Messages::PrintProblems(const Diagnostics& problems, bool errorsOnly)
{
    for (const auto& problem : problems) {
        // Goes by its own argument, not by errorsOnly_, so the caller has to pass --quiet on.
        if (!errorsOnly || problem.Level == Severity::Error)
            Print(problem);
    }
}

void Messages::PrintDone(const std::string& done, const std::string& file)
{
    Diagnostic step{DiagnosticKind::Update, done};
    step.File = file;
    // Printed without regard to errorsOnly_; a caller that wants quiet must not call this.
    Print(step);
}

} // namespace divevavavozo::cli
