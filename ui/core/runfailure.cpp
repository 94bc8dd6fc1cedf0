/*
 * Words the outcome of a failed run for an error box, and maps listing lines to their severity for
 * colouring. RunFailureText picks an opening and a closing sentence by outcome and puts the run's
 * errors between them. LevelsOfLines builds its keys with DiagnosticListingLine, so a lookup
 * succeeds only with exactly that text.
 */
#include "ui/core/runfailure.h"

#include "engine/elf/sourcefile.h"

namespace divevavavozo::ui {

namespace {

// A long run of errors would make a box taller than the screen; the
// listing holds them all.
constexpr std::size_t ErrorsShown = 5;

// Notes and warnings are skipped and do not count towards the limit. Every line ends with a break,
// the last included.
std::string Errors(const Diagnostics& problems, std::string_view lineBreak)
{
    std::string text;
    std::size_t shown = 0;
    std::size_t more = 0;
    for (const auto& problem : problems) {
        if (problem.Level != Severity::Error)
            continue;
        // The loop goes on past the limit only to count: 8 errors give five lines and "and 3 more
        // errors, in the listing".
        if (shown == ErrorsShown) {
            ++more;
            continue;
        }
        text += DiagnosticText(problem);
        text += lineBreak;
        ++shown;
    }
    if (more > 0) {
        text += "and " + std::to_string(more) + " more errors, in the listing";
        text += lineBreak;
    }
    return text;
}

} // namespace

std::optional<std::string> RunFailureText(const RunReport& report, const ChosenFiles& files,
                                          std::string_view lineBreak)
{
    std::string first;
    std::string kept;
    const std::string source = SourceName(files.SourcePath);
    // Outcomes with nothing to tell return here, before any text is put together; the others set
    // both sentences.
    switch (report.Outcome) {
    case RunOutcome::NoSource:
    case RunOutcome::Converted:
        return std::nullopt;
    case RunOutcome::SourceFailed:
        first = source + " could not be converted.";
        kept = "Nothing was written, and the clipboard was left as it was.";
        break;
    case RunOutcome::WarningsWereFatal:
        first = source + " gave warnings, which are errors in this run.";
        kept = "Nothing was written, and the clipboard was left as it was.";
        break;
    case RunOutcome::DestinationFailed:
        first = files.DestinationPath + " could not be written.";
        kept = "Any earlier file of that name was kept as it was; the text is in the listing, and the clipboard was "
               "left as it was.";
        break;
    }
    // Two breaks leave a blank line after the opening; the errors end with their own break, so one
    // more sets the closing apart.
    std::string text = first;
    text += lineBreak;
    text += lineBreak;
    text += Errors(report.Problems, lineBreak);
    text += lineBreak;
    text += kept;
    return text;
}

LineLevels LevelsOfLines(const Diagnostics& problems)
{
    LineLevels levels;
    levels.reserve(problems.size());
    // emplace keeps the first entry, so of two problems with the same line text the earlier one's
    // level stands.
    for (const auto& problem : problems)
        levels.emplace(DiagnosticListingLine(problem), problem.Level);
    return levels;
}

} // namespace divevavavozo::ui
