#include "engine/update/programfile.h"

#include "engine/delivery/codepage.h"
#include "engine/delivery/destinationfile.h"
#include "engine/update/programupdate.h"
#include "engine/delivery/utf8path.h"
#include "engine/elf/sourcefile.h"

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
    EncodeToCodePage(utf8, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

// Puts the new text's blocks into the program and says what was done, in
// the listing and in the report.
class ProgramUpdater {
public:
    ProgramUpdater(const ChosenFiles& files, ListingPane& listing, ProgramUpdateReport& report)
        : files_(files), program_(files.DestinationPath), listing_(listing), report_(report)
    {
    }

    void Update(std::string_view utf8Text);

private:
    void Fail(std::string message)
    {
        report_.Run.Outcome = RunOutcome::DestinationFailed;
        Report(listing_, report_.Run.Problems, {Severity::Error, std::move(message)});
    }
    void Tell(std::string done)
    {
        listing_.AppendLine("'  " + done);
        report_.Done.push_back(std::move(done));
    }
    void Replace(const std::string& bytes);

    const ChosenFiles& files_;
    const std::string& program_;
    ListingPane& listing_;
    ProgramUpdateReport& report_;
};

void ProgramUpdater::Update(std::string_view utf8Text)
{
    listing_.AppendLine("'  updating " + program_);
    std::error_code error;
    if (std::filesystem::equivalent(SourceFile(files_.SourcePath), PathFromUtf8(program_), error))
        return Fail("the program " + program_ + " is the source object itself; it was kept and nothing was written");
    const auto bytes = LoadSourceFile(program_);
    if (!bytes)
        return Fail("cannot read the program " + program_ + ": " + bytes.Why());
    const std::string_view programText(reinterpret_cast<const char*>(bytes->View().data()), bytes->View().size());

    BlockUpdate update = UpdateBlocks(programText, InCodePage(utf8Text));
    if (update.Refusal)
        return Fail("cannot update " + program_ + ": " + *update.Refusal + "; nothing was written");
    for (auto& done : update.Done)
        Tell(std::move(done));
    if (!update.Changed)
        return Tell("nothing in " + program_ + " changes; it was left untouched");
    Replace(update.Program);
}

void ProgramUpdater::Replace(const std::string& bytes)
{
    DestinationFile destination(program_, SourceFile(files_.SourcePath));
    destination.WriteEncoded(bytes);
    if (const auto failure = destination.Commit())
        return Fail(*failure);
    Tell("updated " + program_);
}

} // namespace

ProgramUpdateReport UpdateProgramFile(ConversionMode mode, const ChosenFiles& files, ListingPane& listing,
                                      Clock& clock, RunRules rules)
{
    ProgramUpdateReport report;
    CollectedText text;
    report.Run = ConversionRun(mode, ChosenFiles{files.SourcePath, "", files.BaseName}, {listing, &text, clock}, rules);
    if (report.Run.Outcome == RunOutcome::Converted)
        ProgramUpdater(files, listing, report).Update(text.Text);
    return report;
}

} // namespace divevavavozo
