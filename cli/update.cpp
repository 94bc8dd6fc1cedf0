#include "cli/update.h"

#include "cli/messages.h"
#include "cli/terminalseams.h"
#include "engine/delivery/destinationname.h"
#include "engine/elf/sourcefile.h"
#include "engine/update/programfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace divevavavozo::cli {

namespace {

// The conversion's text kept whole, in place of a clipboard. Grown with
// realloc, which moves the pages of a large block instead of copying them.
class CollectedText final : public TextSink {
public:
    void Take(std::string_view piece) override
    {
        if (size_ + piece.size() > capacity_) {
            const std::size_t capacity = std::max(size_ + piece.size(), capacity_ * 2);
            char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
            if (!grown)
                throw std::bad_alloc();
            (void)data_.release();
            data_.reset(grown);
            capacity_ = capacity;
        }
        std::memcpy(data_.get() + size_, piece.data(), piece.size());
        size_ += piece.size();
    }
    std::string_view Text() const { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(char* data) const { std::free(data); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// One source converted: its report and its text, which the blocks point into.
struct Conversion {
    RunReport Report;
    CollectedText Text;
};

} // namespace

int RunUpdate(const UpdateOptions& options, Clock& clock)
{
    StderrListing listing(options.Listing);
    RunRules rules = options.Rules;
    rules.UpdatedProgram = options.Program;
    const std::string baseName = options.Name.empty() ? NameDestination(options.Program).BaseName : options.Name;

    std::vector<std::unique_ptr<Conversion>> conversions;
    std::vector<NewBlock> blocks;
    std::vector<std::filesystem::path> sourceFiles;
    bool converted = true;
    for (const auto& source : options.Sources) {
        auto& conversion = *conversions.emplace_back(std::make_unique<Conversion>());
        conversion.Report =
            ConversionRun(options.Mode, ChosenFiles{source, "", baseName}, {listing, &conversion.Text, clock}, rules);
        sourceFiles.push_back(SourceFile(source));
        if (conversion.Report.Outcome != RunOutcome::Converted) {
            converted = false;
            continue;
        }
        for (const auto& block : conversion.Report.Blocks)
            blocks.push_back({block.Name, conversion.Text.Text().substr(block.Start, block.End - block.Start)});
    }

    Diagnostics problems;
    for (const auto& conversion : conversions)
        problems.insert(problems.end(), conversion->Report.Problems.begin(), conversion->Report.Problems.end());
    std::vector<std::string> done;
    if (converted) {
        if (auto updated = UpdateProgramFile(options.Program, blocks, sourceFiles))
            done = std::move(*updated);
        else
            Report(listing, problems, {Severity::Error, updated.Why()});
    }
    for (const auto& step : done)
        listing.AppendLine("'  " + step);
    listing.Flush();
    if (!options.Listing) {
        for (const auto& problem : problems)
            PrintMessage(DiagnosticText(problem));
        for (const auto& step : done)
            PrintMessage(step);
    }
    return converted && !done.empty() ? 0 : 1;
}

} // namespace divevavavozo::cli
