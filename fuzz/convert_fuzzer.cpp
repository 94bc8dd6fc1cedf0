// Runs the whole conversion of one in-memory object in both modes. Beyond
// the sanitizers' findings it checks what every run must keep: a refused
// object delivers nothing and says why, and a converted one gives the
// clipboard exactly the lines the listing shows from the stamp line on.

#include "fuzz/require.h"
#include "engine/run.h"
#include "engine/text/textformat.h"
#include "tests/support/fakes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

using namespace divevavavozo;

bool HasError(const Diagnostics& problems)
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Diagnostic& problem) { return problem.Level == Severity::Error; });
}

// The text is the listing's lines from the stamp line on, each followed by a
// line break; a name may itself hold a line break, so compare whole texts.
bool ListingHoldsText(const std::vector<std::string>& lines, const std::string& text)
{
    const auto stamp = std::find(lines.begin(), lines.end(), text.substr(0, text.find(LineBreak)));
    std::string shown;
    for (auto line = stamp; line != lines.end() && shown.size() < text.size(); ++line) {
        shown += *line;
        shown += LineBreak;
    }
    return shown == text;
}

void CheckRun(std::span<const std::uint8_t> bytes, ConversionMode mode)
{
    testing::FakePlatform platform;
    const ChosenFiles files{"fuzz.elf", "", "fuzz"};
    const RunReport report = ConvertSourceBytes(bytes, mode, files, platform.Seams());

    if (report.Outcome == RunOutcome::SourceFailed) {
        Require(HasError(report.Problems), "a refused object has no error message");
        Require(!platform.Clip.Text, "a refused object reached the clipboard");
        return;
    }
    Require(report.Outcome == RunOutcome::Converted, "a run without a destination did not convert or refuse");
    Require(!HasError(report.Problems), "a converted object has an error message");
    Require(platform.Clip.Text.has_value(), "a converted object left the clipboard alone");
    Require(ListingHoldsText(platform.Listing.Lines, *platform.Clip.Text),
            "the listing and the clipboard text differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    CheckRun(bytes, ConversionMode::Join);
    CheckRun(bytes, ConversionMode::Merge);
    return 0;
}
