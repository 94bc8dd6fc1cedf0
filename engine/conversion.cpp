#include "conversion.h"

#include "destinationfile.h"
#include "elfscan.h"
#include "sourcefile.h"
#include "sourcereader.h"
#include "stampline.h"
#include "textconversion.h"


namespace divevavavozo {

namespace {

void ListPreparation(ConversionMode mode, const ChosenFiles& files, ListingPane& listing)
{
    listing.Clear();
    listing.AppendLine("'  processing " + files.SourcePath);
    listing.AppendLine("'  saving to  " + files.DestinationPath);
    listing.AppendLine(" ");
    listing.AppendLine(mode == ConversionMode::Merge ? "'  Using merge Mode" : "'  Using join Mode");
    listing.AppendLine(" ");
}

} // namespace

RunReport ConversionRun(ConversionMode mode, const ChosenFiles& files, const Platform& platform)
{
    if (files.SourcePath.empty())
        return {};
    SourceBytes bytes;
    if (const auto failure = LoadSourceFile(files.SourcePath, bytes)) {
        RunReport report{RunOutcome::SourceFailed, {}};
        ListPreparation(mode, files, platform.Listing);
        Report(platform.Listing, report.Problems,
               {Severity::Error, "cannot read " + files.SourcePath + ": " + *failure});
        return report;
    }
    return ConvertSourceBytes(bytes.View(), mode, files, platform);
}

RunReport ConvertSourceBytes(std::span<const std::uint8_t> bytes, ConversionMode mode, const ChosenFiles& files,
                             const Platform& platform)
{
    RunReport report{RunOutcome::SourceFailed, {}};
    ListingPane& listing = platform.Listing;
    ListPreparation(mode, files, listing);
    SourceReader reader(bytes);
    const auto scan = ScanElf(reader, reader.Length(), listing, files.SourcePath, report.Problems);
    if (!scan)
        return report;

    std::string outputText = StampLine(files.BaseName, platform.Time.Now());
    listing.AppendLine(outputText);
    outputText += LineBreak;
    outputText += '\'';
    listing.AppendLine("'");

    Diagnostics warnings;
    ConvertText(reader, *scan, mode, files.BaseName, listing, outputText, warnings);
    listing.AppendLine(" ");
    listing.AppendLine(" ");
    for (auto& warning : warnings)
        Report(listing, report.Problems, std::move(warning));

    report.Outcome = RunOutcome::Converted;
    if (!files.DestinationPath.empty()) {
        if (const auto failure = WriteDestinationFile(files.DestinationPath, files.SourcePath, outputText)) {
            Report(listing, report.Problems, {Severity::Error, *failure});
            report.Outcome = RunOutcome::DestinationFailed;
        }
    }
    platform.Clip.SetText(outputText);
    return report;
}

} // namespace divevavavozo
