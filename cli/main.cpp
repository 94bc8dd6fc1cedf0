#include "engine/delivery/destinationname.h"
#include "engine/delivery/interruptcleanup.h"
#include "engine/delivery/widetext.h"
#include "cli/messages.h"
#include "engine/run.h"
#include "cli/terminalplatform.h"
#include "cli/update.h"

#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace divevavavozo;
using cli::Program;

struct Options {
    std::vector<std::string> Inputs; // several only with --update
    std::string Mode = "join";
    std::string Output;
    std::string Name;
    std::optional<std::string> Update; // the program given to --update
    bool Listing = false;
    bool FatalWarnings = false;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for more information.\n", Program, message.c_str(), Program);
    return 2;
}

int Run(const Options& options)
{
    bool epochValid = true;
    const auto epoch = cli::SourceDateEpoch(epochValid);
    if (!epochValid)
        return UsageError("SOURCE_DATE_EPOCH must be a whole number of seconds since 1970");
    const ConversionMode mode = options.Mode == "merge" ? ConversionMode::Merge : ConversionMode::Join;
    if (options.Update) {
        cli::TerminalClock clock(epoch);
        return cli::RunUpdate(
            {mode, options.Inputs, *options.Update, options.Name, options.Listing, {options.FatalWarnings, {}}}, clock);
    }
    if (options.Inputs.size() > 1)
        return UsageError("several INPUTs go only into one program, with --update");

    // "-o -" is standard output, as without -o.
    const DestinationName destination = NameDestination(options.Output == "-" ? "" : options.Output);
    ChosenFiles files;
    files.SourcePath = options.Inputs.front();
    files.DestinationPath = destination.DestinationPath;
    files.BaseName = options.Name.empty() ? destination.BaseName : options.Name;

    cli::StderrListing listing(options.Listing);
    cli::StdoutText stdoutText;
    cli::TerminalClock clock(epoch);
    const Platform platform{listing, files.DestinationPath.empty() ? &stdoutText : nullptr, clock};

    const RunReport report = ConversionRun(mode, files, platform, {options.FatalWarnings, {}});
    listing.Flush();
    if (!options.Listing)
        cli::PrintProblems(report);
    if (!stdoutText.Flush()) {
        std::fprintf(stderr, "%s: error: cannot write the text to standard output\n", Program);
        return 1;
    }
    return report.Outcome == RunOutcome::Converted ? 0 : 1;
}

// The options into `options`; gives --update's option, whose value lands in
// `program`.
CLI::Option* DeclareOptions(CLI::App& app, Options& options, std::string& program)
{
    app.add_option("INPUT", options.Inputs,
                   "the linked ELF32 object to convert; - reads it from standard input; with --update, several")
        ->required()
        ->type_name("FILE");
    app.add_option("-m,--mode", options.Mode, "join: one block per function, main left out; merge: one block")
        ->check(CLI::IsMember({"join", "merge"}))
        ->type_name("MODE")
        ->default_str("join");
    auto* output = app.add_option("-o,--output", options.Output,
                                  "write the BASIC text to FILE (\".bas\" is added to a name without a dot) instead "
                                  "of standard output; - is standard output")
                       ->type_name("FILE");
    app.add_option("-n,--name", options.Name,
                   "the name of the merged block and the stamp line (default: from --output or --update, else "
                   "\"test\")")
        ->type_name("NAME");
    auto* update = app.add_option("--update", program,
                                  "put the blocks into the BASIC program FILE instead: each replaces the program's "
                                  "block of its name, or is added at its end")
                       ->type_name("FILE")
                       ->excludes(output);
    app.add_flag("-l,--listing", options.Listing, "also print the listing to standard error");
    app.add_flag("--fatal-warnings", options.FatalWarnings,
                 "treat warnings as errors: with any warning nothing is written and the status is 1");
    app.set_version_flag("--version", std::string(Program) + " " + DIVEVAVAVOZO_VERSION);
    return update;
}

int Main(int argc, const char* const* argv)
{
    InstallInterruptCleanup();
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    // The text goes out as the file holds it, CR LF and all, and an object
    // comes in byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    CLI::App app{"Turns a linked MIPS32 ELF object into BASIC CFunction blocks.", Program};
    Options options;
    std::string program;
    const CLI::Option* update = DeclareOptions(app, options, program);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    if (*update)
        options.Update = program;
    return Run(options);
}

} // namespace

#ifdef _WIN32
// Arguments arrive as UTF-16 and travel on as UTF-8, so no file name is lost
// to the ANSI code page.
int wmain(int argc, wchar_t** wideArgv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Utf8(wideArgv[i]));
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    return Main(argc, argv.data());
}
#else
int main(int argc, char** argv)
{
    return Main(argc, argv);
}
#endif
