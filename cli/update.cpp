#include "cli/update.h"

#include "cli/messages.h"
#include "cli/terminalplatform.h"
#include "engine/delivery/destinationname.h"
#include "engine/delivery/largebuffer.h"
#include "engine/delivery/piecewriter.h"
#include "engine/elf/sourcefile.h"
#include "engine/update/programfile.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <span>
#include <memory>
#include <new>

namespace divevavavozo::cli {

namespace {

// The conversion's text kept whole, in place of a clipboard. It is copied
// into its memory on a thread of its own, so that the conversion does not
// wait for that memory's first use.
class CollectedText final : public TextSink {
public:
    void Take(std::string_view piece) override
    {
        if (!copier_.Write(piece))
            throw std::bad_alloc();
    }
    // Once the conversion is over.
    std::string_view Text()
    {
        if (copier_.Stop() != 0)
            throw std::bad_alloc();
        return text_.View();
    }

private:
    LargeBuffer text_;
    PieceWriter copier_{[this](std::string_view bytes) {
        if (text_.Append(bytes))
            return true;
        errno = ENOMEM;
        return false;
    }};
};

// One source converted: its report and its text, which the blocks point into.
struct Conversion {
    RunReport Report;
    CollectedText Text;
};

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
    auto program = std::async(std::launch::async, ProgramFile::Open, std::cref(options.Program),
                              std::span<const std::filesystem::path>(sourceFiles));

    std::vector<std::unique_ptr<Conversion>> conversions;
    std::vector<NewBlock> blocks;
    bool converted = true;
    for (const auto& source : options.Sources) {
        auto& conversion = *conversions.emplace_back(std::make_unique<Conversion>());
        conversion.Report =
            ConversionRun(options.Mode, ChosenFiles{source, "", baseName}, {listing, &conversion.Text, clock}, rules);
        if (conversion.Report.Outcome != RunOutcome::Converted) {
            converted = false;
            continue;
        }
        const std::string_view text = conversion.Text.Text();
        for (const auto& block : conversion.Report.Blocks)
            blocks.push_back({block.Name, text.substr(block.Start, block.End - block.Start)});
    }

    Diagnostics problems;
    for (const auto& conversion : conversions)
        problems.insert(problems.end(), conversion->Report.Problems.begin(), conversion->Report.Problems.end());
    std::vector<std::string> done;
    // A program is told about only once the sources converted.
    auto opened = program.get();
    if (converted) {
        auto updated = opened ? opened->Update(blocks) : Result<std::vector<std::string>>(opened.Error());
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
