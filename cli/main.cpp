/*
 * Takes the command line from its arguments to an exit status: 0 when the work is done, 1 when a
 * run fails, 2 when the arguments or the environment will not do. Main holds the exception
 * handlers around ParseAndRun, which fills one Options, checks what the parser lets through and
 * hands it to Run. Run passes the job to cli::RunUpdate when --update was given, and otherwise to
 * Convert, which gives ConversionRun its sinks and then prints and judges the report. Run relies
 * on CheckMode having settled the mode's spelling, so the checks must come first.
 */
#include "engine/common/about.h"
#include "engine/delivery/destinationname.h"
#include "engine/delivery/interruptcleanup.h"
#include "cli/functionreport.h"
#include "cli/helpformatter.h"
#include "cli/keptreport.h"
#include "engine/delivery/widetext.h"
#include "engine/elf/sourcefile.h"
#include "cli/messages.h"
#include "engine/run.h"
#include "cli/terminalplatform.h"
#include "cli/update.h"
#include "cli/usagemessages.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace divevavavozo;
using cli::Program;

// DeclareOptions binds the parser to these fields, so parsing fills them in place. Update is the
// exception: ParseAndRun sets it afterwards, so that it is empty exactly when --update was not
// given.
struct Options {
    std::vector<std::string> Inputs; // several only with --update
    std::string Mode = "join";
    std::string Output;
    std::string Name;
    std::optional<std::string> Update; // the program given to --update
    bool Listing = false;
    bool FatalWarnings = false;
    bool Quiet = false;         // errors only
    bool Check = false;         // convert and report, write nothing
    bool ListFunctions = false; // the verdicts instead of the text
    bool Fpu = false;           // the part has a floating-point unit
    bool Verbose = false;       // --update also names the blocks it left as they were
    cli::MessageOptions Messages; // --color, --diagnostics-format
};

// Status 2 sets a mistake in the call apart from the 1 of a run that failed.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: error: %s\nTry '%s --help' for more information.\n", Program, message.c_str(),
                 Program);
    return 2;
}

// Only the text the user asked for goes to standard output: the BASIC text,
// or with --list-functions the verdicts; --check writes nothing.
int Convert(const Options& options, ConversionMode mode, const ChosenFiles& files, Clock& clock)
{
    // With --check or --list-functions the platform gets no text sink, even though DestinationPath
    // is empty then too. That keeps the BASIC text out of standard output, and stdoutText free for
    // the verdict lines below.
    const bool writesText = !options.Check && !options.ListFunctions;
    cli::StderrListing listing(options.Listing);
    cli::StdoutText stdoutText;
    // The diagnostics go out as they come; the run keeps none.
    cli::Messages messages(options.Messages, options.Quiet, options.Listing);
    const Platform platform{listing, writesText && files.DestinationPath.empty() ? &stdoutText : nullptr, clock,
                            &messages};
    // Both --check and --list-functions read report.Functions below, so either one asks for the
    // verdicts; the block summaries serve the list alone. The report is held by reference because
    // KeptToTheEnd owns it and never frees it.
    const RunReport& report = cli::KeptToTheEnd(ConversionRun(mode, files, platform,
                                                        {.WarningsAreFatal = options.FatalWarnings,
                                                         .Part = {.Fpu = options.Fpu},
                                                         .BlockSummaries = options.ListFunctions,
                                                         .Verdicts = options.ListFunctions || options.Check}));
    // The listing is flushed before standard output is written and before the failures below are
    // printed.
    listing.Flush();
    // The lines are gathered before the outcome is looked at, so the verdicts a report does hold
    // are printed even when the run then ends with 1.
    if (options.ListFunctions) {
        std::string lines;
        for (const auto& verdict : report.Functions)
            lines += cli::FunctionLine(verdict) + "\n";
        for (const auto& block : report.Blocks)
            lines += cli::BlockLine(block) + "\n";
        stdoutText.Take(lines);
    }
    // Lost output fails the run even when the conversion itself went well, so a full disk behind a
    // redirection does not end in status 0.
    if (!stdoutText.Flush()) {
        Diagnostic failed{DiagnosticKind::CannotWrite, "cannot be written: " + stdoutText.Why()};
        failed.File = "standard output";
        messages.Print(failed);
        return 1;
    }
    if (report.Outcome != RunOutcome::Converted)
        return 1;
    // Verdicts are judged only for a converted object. The failure goes through the same Messages
    // as the run's diagnostics, so in JSON it lands in the same array, which is closed when
    // `messages` goes out of scope.
    if (options.Check) {
        if (const auto verdicts = cli::CheckVerdicts(report.Functions, mode); !verdicts) {
            Diagnostic failed{DiagnosticKind::Check, verdicts.Why()};
            failed.File = SourceName(files.SourcePath);
            messages.Print(failed);
            return 1;
        }
    }
    return 0;
}

int Run(const Options& options)
{
    // SourceDateEpoch reports a bad value through this flag. It is looked at before either kind of
    // run starts, so a bad variable is a usage error with nothing converted.
    bool epochValid = true;
    const auto epoch = cli::SourceDateEpoch(epochValid);
    if (!epochValid)
        return UsageError("SOURCE_DATE_EPOCH must be a whole number of seconds since 1970");
    // CheckMode has left "join" or "merge" in lower case, so whatever is not "merge" here is
    // "join".
    const ConversionMode mode = options.Mode == "merge" ? ConversionMode::Merge : ConversionMode::Join;
    cli::TerminalClock clock(epoch);
    if (options.Update) {
        return cli::RunUpdate({.Mode = mode,
                               .Sources = options.Inputs,
                               .Program = *options.Update,
                               .Name = options.Name,
                               .Listing = options.Listing,
                               .Quiet = options.Quiet,
                               .Rules = {.WarningsAreFatal = options.FatalWarnings, .Part = {.Fpu = options.Fpu}},
                               .Verbose = options.Verbose},
                              clock, options.Messages);
    }
    // This stands after the --update branch because an update takes several inputs and a plain
    // conversion one. The second input is the one named in the error.
    if (options.Inputs.size() > 1)
        return UsageError("one INPUT only: '" + options.Inputs[1] + "' is one too many");

    ChosenFiles files;
    // INPUT is a required option, so the parser has refused an empty list and front() has an
    // element.
    files.SourcePath = options.Inputs.front();
    // "-o -" is standard output, as without -o.
    if (!options.Output.empty() && options.Output != "-") {
        files.DestinationPath = options.Output; // its links followed as they are written
        files.BaseName = BaseNameOf(options.Output); // a link's name, not its target's
    }
    // Comes after --output so that an explicit --name replaces the base name taken from the file.
    if (!options.Name.empty())
        files.BaseName = options.Name;
    return Convert(options, mode, files, clock);
}

// The options into `options`; gives --update's option, whose value lands in
// `program`.
CLI::Option* DeclareOptions(CLI::App& app, Options& options, std::string& program)
{
    // The parser keeps references to `options` and `program` and writes to them during parse, so
    // both must outlive `app`'s parsing.
    app.formatter(std::make_shared<cli::HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.allow_extras(); // told apart in the program's own words
    app.add_option("INPUT", options.Inputs,
                   "the linked MIPS32 ELF object; - reads it from standard input; with --update, several")
        ->required()
        ->type_name("");
    app.add_option("-m,--mode", options.Mode,
                   "join (the default): one block per function, main left out, each carrying the functions it "
                   "calls; merge: all of .text as one block")
        ->type_name("MODE");
    auto* output = app.add_option("-o,--output", options.Output,
                                  "write the text to FILE, named exactly so, instead of standard output (- is "
                                  "standard output)")
                       ->type_name("FILE");
    app.add_option("-n,--name", options.Name,
                   "the name of the merged block and the stamp line (default: the file name of --output or "
                   "--update up to its first dot, else test)")
        ->type_name("NAME");
    auto* update = app.add_option("--update", program,
                                  "put the blocks into the BASIC program FILE instead: each replaces the block of "
                                  "its name, or is added at its end")
                       ->type_name("FILE")
                       ->excludes(output);
    auto* listing = app.add_flag("-l,--listing", options.Listing, "also print the listing to standard error");
    auto* quiet = app.add_flag("-q,--quiet", options.Quiet, "print errors only")->excludes(listing);
    app.add_flag("-v,--verbose", options.Verbose, "with --update, also name the blocks left as they were")
        ->excludes(quiet);
    app.add_flag("--check", options.Check,
                 "convert and report, write nothing; the status is 1 when a function cannot run where its block is "
                 "loaded")
        ->excludes(output)
        ->excludes(update);
    app.add_flag("--list-functions", options.ListFunctions,
                 "instead of the text, print the address, size, name and verdict of each function, one a line, "
                 "then each block's size and what it carries")
        ->excludes(output)
        ->excludes(update);
    app.add_flag("--fatal-warnings", options.FatalWarnings,
                 "treat warnings as errors: with any warning nothing is written and the status is 1");
    app.add_flag("--fpu", options.Fpu,
                 "the part has a floating-point unit, so code that uses it runs (by default it is named as code "
                 "that cannot run)");
    cli::DeclareMessageOptions(app, options.Messages);
    app.set_version_flag("--version", std::string(Program) + " " + DIVEVAVAVOZO_VERSION + "\n" + LicenceNotice,
                         "print the version and licence and exit");
    return update;
}

// The mode's name in any case; empty when all is well.
std::string CheckMode(Options& options)
{
    // The lower-case form is built in a copy, so the error can quote the mode as it was typed;
    // "MERGE" is stored as "merge" for Run to compare.
    std::string mode;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes beyond ASCII have where char is signed.
    for (const char c : options.Mode)
        mode += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mode != "join" && mode != "merge")
        return "--mode is join or merge, not '" + options.Mode + "'";
    options.Mode = mode;
    return {};
}

int ParseAndRun(int argc, const char* const* argv)
{
    // Set up before anything is parsed, and so before any output file can exist.
    InstallInterruptCleanup();
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    // The text goes out as the file holds it, CR LF and all, and an object
    // comes in byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    // In text mode the C runtime would turn CR LF into LF and take a Ctrl-Z byte for the end of
    // the input, cutting an object short.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    CLI::App app{"Turns a linked MIPS32 ELF object into BASIC CFunction blocks.", Program};
    Options options;
    std::string program;
    const CLI::Option* update = DeclareOptions(app, options, program);
    // Done before parsing, since --color takes a value: in "--color lcd.elf" the parser would
    // otherwise swallow the input's name.
    const std::vector<std::string> arguments = cli::WithColourAlone(argc, argv);
    // These point into the strings of `arguments`, which must stay unchanged until the parse is
    // over.
    std::vector<const char*> pointers;
    for (const auto& argument : arguments)
        pointers.push_back(argument.c_str());
    // CLI11 throws for --help and --version too, and both types derive from ParseError. Their
    // handlers must come first, or a request for help would end as a usage error.
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return UsageError(cli::ParseErrorText(error));
    }
    // allow_extras lets unknown arguments through the parse, so they have to be refused here.
    if (const auto extra = cli::ExtraArgumentText(app.remaining()); !extra.empty())
        return UsageError(extra);
    if (const auto mode = CheckMode(options); !mode.empty())
        return UsageError(mode);
    if (const auto messages = cli::CheckMessageOptions(options.Messages); !messages.empty())
        return UsageError(messages);
    // The option tests true when it was given, which tells an empty FILE from no --update at all.
    if (*update)
        options.Update = program;
    // The count tells -o with an empty name from no -o: both leave Output empty, and Run would
    // take either for standard output.
    if (app.count("--output") != 0 && options.Output.empty())
        return UsageError("-o needs a file name (- for standard output), not an empty one");
    return Run(options);
}

int NotEnoughMemory()
{
    cli::PrintMessage("error: there is not enough memory for this run; no file was replaced");
    return 1;
}

// Whatever the system refuses, from the first thread on, ends the run with
// its cause and status 1, never with an abort.
int Main(int argc, const char* const* argv)
{
    // The handlers go from the particular to the general: bad_alloc and system_error both derive
    // from std::exception, whose handler would take them if it stood first. The last two fall
    // through to the status 1 below.
    try {
        return ParseAndRun(argc, argv);
    } catch (const std::bad_alloc&) {
        // The files being written are dropped as the run unwinds.
        return NotEnoughMemory();
    } catch (const std::system_error& error) {
        cli::PrintMessage(std::string("error: the system refused this run a thread (") + error.what() +
                          "); no file was replaced");
    } catch (const std::exception& error) {
        cli::PrintMessage(std::string("error: this run failed (") + error.what() + "); no file was replaced");
    }
    return 1;
}

} // namespace

#ifdef _WIN32
// Arguments arrive as UTF-16 and travel on as UTF-8, so no file name is lost
// to the ANSI code page.
int wmain(int argc, wchar_t** wideArgv)
{
    std::vector<std::string> arguments;
    std::vector<const char*> argv;
    // The conversion runs before Main and outside its handlers, so running out of memory here
    // needs a handler of its own.
    try {
        for (int i = 0; i < argc; ++i)
            arguments.push_back(Utf8(wideArgv[i]));
        // Pointers are taken only once `arguments` is complete: growing the vector moves its
        // strings, and a short string's characters may move with it.
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory();
    }
    return Main(argc, argv.data());
}
#else
int main(int argc, char** argv)
{
    return Main(argc, argv);
}
#endif
