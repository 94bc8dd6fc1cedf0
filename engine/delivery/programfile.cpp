/*
 * Converts a source object to text held in memory and merges that text, block by block, into a
 * program file that already exists. The run gets an empty destination path and hands its text to
 * CollectedText. UpdateBlocks then joins it with the program's bytes, and DestinationFile writes
 * the result. A failure at one step ends the work there.
 */
#include "delivery/programfile.h"

#include "delivery/codepage.h"
#include "delivery/destinationfile.h"
#include "delivery/programupdate.h"
#include "delivery/utf8path.h"
#include "elf/sourcefile.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace divevavavozo {

namespace {

// Keeps the conversion's text whole, in place of a clipboard.
class CollectedText final : public TextSink {
public:
    void Take(std::string_view piece) override { Text += piece; }

    std::string Text;
};

std::string InCodePage(std::string_view utf8)
{
    std::string bytes;
    // The sink returns true for each piece, as an append to memory has no failed write to report.
    EncodeToCodePage(utf8, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

} // namespace

ProgramUpdateReport UpdateProgramFile(ConversionMode mode, const ChosenFiles& files, ListingPane& listing,
                                      Clock& clock, RunRules rules)
{
    ProgramUpdateReport report;
    CollectedText text;
    report.Run = ConversionRun(mode, ChosenFiles{files.SourcePath, "", files.BaseName}, {listing, &text, clock}, rules);
    if (report.Run.Outcome != RunOutcome::Converted)
        return report;

    const std::string& program = files.DestinationPath;
    listing.AppendLine("'  updating " + program);
    // Overwrites the outcome of a conversion that went well, so that a program that could not be
    // updated does not pass for a converted one.
    const auto fail = [&](std::string message) {
        report.Run.Outcome = RunOutcome::DestinationFailed;
        Report(listing, report.Run.Problems, {Severity::Error, std::move(message)});
        return report;
    };
    const auto tell = [&](std::string done) {
        listing.AppendLine("'  " + done);
        report.Done.push_back(std::move(done));
    };

    std::error_code error;
    // `error` is not looked at: paths that cannot be compared give false, and a program that
    // cannot be read is refused by the load below.
    if (std::filesystem::equivalent(PathFromUtf8(files.SourcePath), PathFromUtf8(program), error))
        return fail("the program " + program + " is the source object itself; it was kept and nothing was written");
    SourceBytes bytes;
    if (const auto failure = LoadSourceFile(program, bytes))
        return fail("cannot read the program " + program + ": " + *failure);
    // Only a view into `bytes`, which has to stay as it is until UpdateBlocks has built its own
    // copy.
    const std::string_view programText(reinterpret_cast<const char*>(bytes.View().data()), bytes.View().size());

    // Both sides must be in the code page, or equal non-ASCII text would compare as changed.
    BlockUpdate update = UpdateBlocks(programText, InCodePage(text.Text));
    if (update.Refusal)
        return fail("cannot update " + program + ": " + *update.Refusal + "; nothing was written");
    for (auto& done : update.Done)
        tell(std::move(done));
    if (!update.Changed) {
        tell("nothing in " + program + " changes; it was left untouched");
        return report;
    }

    DestinationFile destination(program, files.SourcePath);
    // The merged text is in the code page already, so it is not encoded a second time.
    destination.WriteEncoded(update.Program);
    if (const auto failure = destination.Commit())
        return fail(*failure);
    tell("updated " + program);
    return report;
}

} // namespace divevavavozo
