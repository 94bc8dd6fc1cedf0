#include "cli/update.h"

#include "cli/keptreport.h"
#include "cli/messages.h"
#include "cli/terminalplatform.h"
#include "engine/common/controlsshown.h"
#include "engine/delivery/destinationname.h"
#include "engine/elf/sourcefile.h"
#include "engine/update/programfile.h"
#include "engine/update/streamedupdate.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <span>

namespace divevavavozo::cli {

namespace {

// A refusal of the program, as a compiler gives it: at the program, or at
// its line ("game.bas:12: error: ...").
Diagnostic UpdateError(const Failure& failure, const std::string& program)
{
    Diagnostic error{DiagnosticKind::UpdateRefused, failure.Why};
    error.File = program;
    error.Line = failure.Line;
    return error;
}

// What the update says it did: each block's step naming the program, as a
// compiler names the file of its message, the blocks left as they were only
// when asked for; the last step, which names the program, as it is. The
// listing, headed by the program's name, takes the steps as they are.
struct Step {
    std::string Text;
    bool OfABlock = false; // told about the program, which its text does not name
};

std::vector<Step> StepsOf(std::vector<std::string> done, bool verbose)
{
    std::vector<Step> steps;
    steps.reserve(done.size());
    for (std::size_t i = 0; i < done.size(); ++i) {
        const bool last = i + 1 == done.size();
        if (!last && !verbose && done[i].starts_with("left "))
            continue;
        steps.push_back({std::move(done[i]), !last});
    }
    return steps;
}

} // namespace

int RunUpdate(const UpdateOptions& options, Clock& clock, const MessageOptions& messageOptions)
{
    StderrListing listing(options.Listing);
    RunRules rules = options.Rules;
    rules.UpdatedProgram = options.Program;
    rules.BlockSummaries = false;
    rules.Verdicts = false;
    const std::string baseName = options.Name.empty() ? NameDestination(options.Program).BaseName : options.Name;

    std::vector<std::filesystem::path> sourceFiles;
    for (const auto& source : options.Sources)
        sourceFiles.push_back(SourceFile(source));

    // Read and taken apart while the sources are converted.
    auto update = std::make_unique<StreamedUpdate>(
        std::async(std::launch::async, [&] { return ProgramFile::Open(options.Program, sourceFiles); }),
        options.Sources.size());
    Messages messages(messageOptions, options.Quiet, options.Listing);
    const bool printed = !options.Listing || messages.Json();
    // A large object gives tens of thousands of warnings: they go out as
    // they come, and the runs keep none.
    const Platform platform{listing, update.get(), clock, &messages};
    Diagnostics problems;
    bool converted = true;
    for (std::size_t i = 0; i < options.Sources.size(); ++i) {
        RunReport report = ConversionRun(options.Mode, ChosenFiles{options.Sources[i], "", baseName}, platform, rules);
        converted = converted && report.Outcome == RunOutcome::Converted;
        // The last run's records are kept to the end; those before it go at
        // once, so that many sources take no more memory than the largest.
        if (i + 1 == options.Sources.size())
            KeptToTheEnd(std::move(report));
    }

    std::vector<std::string> done;
    // A program is told about only once the sources converted.
    if (converted) {
        auto updated = update->Conclude();
        if (updated)
            done = std::move(*updated);
        else
            Report(listing, problems, UpdateError(updated.Error(), options.Program));
        // Concluded, it has let go of the program's lock and its temporary file.
        KeptToTheEnd(std::move(update));
    }
    const bool updated = !done.empty();
    const std::vector<Step> steps = StepsOf(std::move(done), options.Verbose);
    // 200,000 lines for nothing where the listing is not shown.
    if (listing.Shows()) {
        for (const auto& step : steps)
            listing.AppendLine("'  " + ShowingControls(step.Text));
    }
    listing.Flush();
    if (printed) {
        messages.PrintProblems(problems, options.Quiet);
        // A line a block: neither the steps nor the program's name are copied for each.
        const std::string noFile;
        for (const auto& step : options.Quiet ? std::span<const Step>() : std::span(steps))
            messages.PrintDone(step.Text, step.OfABlock ? options.Program : noFile);
    }
    return converted && updated ? 0 : 1;
}

} // namespace divevavavozo::cli
