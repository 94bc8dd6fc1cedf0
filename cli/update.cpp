#include "cli/update.h"

#include "cli/messages.h"
#include "cli/terminalplatform.h"
#include "engine/delivery/destinationname.h"
#include "engine/elf/sourcefile.h"
#include "engine/update/programfile.h"
#include "engine/update/streamedupdate.h"

#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <span>

namespace divevavavozo::cli {

namespace {

// A refusal that names a line of the program, as a compiler gives it: at
// the program's line ("game.bas:12: error: ...").
Diagnostic UpdateError(const Failure& failure, const std::string& program)
{
    Diagnostic error{Severity::Error, failure.Why};
    if (failure.Line == 0)
        return error;
    error.File = program;
    error.Line = failure.Line;
    return error;
}

} // namespace

int RunUpdate(const UpdateOptions& options, Clock& clock, const MessageOptions& messageOptions)
{
    StderrListing listing(options.Listing);
    RunRules rules = options.Rules;
    rules.UpdatedProgram = options.Program;
    const std::string baseName = options.Name.empty() ? NameDestination(options.Program).BaseName : options.Name;

    std::vector<std::filesystem::path> sourceFiles;
    for (const auto& source : options.Sources)
        sourceFiles.push_back(SourceFile(source));

    // Read and taken apart while the sources are converted.
    StreamedUpdate update(
        std::async(std::launch::async, [&] { return ProgramFile::Open(options.Program, sourceFiles); }),
        options.Sources.size());
    Diagnostics problems;
    bool converted = true;
    for (const auto& source : options.Sources) {
        RunReport report = ConversionRun(options.Mode, ChosenFiles{source, "", baseName}, {listing, &update, clock}, rules);
        converted = converted && report.Outcome == RunOutcome::Converted;
        // Moved, not copied: a large object gives tens of thousands of warnings.
        problems.insert(problems.end(), std::make_move_iterator(report.Problems.begin()),
                        std::make_move_iterator(report.Problems.end()));
    }

    std::vector<std::string> done;
    // A program is told about only once the sources converted.
    if (converted) {
        auto updated = update.Conclude();
        if (updated)
            done = std::move(*updated);
        else
            Report(listing, problems, UpdateError(updated.Error(), options.Program));
    }
    for (const auto& step : done)
        listing.AppendLine("'  " + step);
    listing.Flush();
    Messages messages(messageOptions);
    if (!options.Listing || messages.Json()) {
        messages.PrintProblems(problems, options.Quiet);
        for (const auto& step : options.Quiet ? std::vector<std::string>{} : done)
            messages.PrintDone(step);
    }
    return converted && !done.empty() ? 0 : 1;
}

} // namespace divevavavozo::cli
