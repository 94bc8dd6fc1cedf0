/*
 * Takes a source from its path, or from bytes already in memory, to a listing, a destination file
 * and a clipboard, and reports how that went. ConversionRun loads the file and hands its bytes to
 * ConvertSourceBytes, which scans them, converts the text and delivers it. A failed load or scan
 * ends the run before the destination is set up. Problems are gathered in the report that is
 * returned.
 */
#include "conversion.h"

#include "destinationfile.h"
#include "elfscan.h"
#include "outputtext.h"
#include "sourcefile.h"
#include "sourcereader.h"
#include "stampline.h"
#include "textconversion.h"

#include <optional>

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
    // Without a source path the listing is not even cleared.
    if (files.SourcePath.empty())
        return {};
    SourceBytes bytes;
    if (const auto failure = LoadSourceFile(files.SourcePath, bytes)) {
        RunReport report{RunOutcome::SourceFailed, {}};
        // ConvertSourceBytes is not reached on this path, so the listing's heading is written
        // here.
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

    std::optional<DestinationFile> destination;
    if (!files.DestinationPath.empty())
        destination.emplace(files.DestinationPath, files.SourcePath);
    // The text is held whole only for a clipboard that needs it so; the file
    // and any other clipboard get it piece by piece as it is made.
    const bool clipInPieces = platform.Clip.WantsText() && platform.Clip.TakesPieces();
    const bool keepWhole = platform.Clip.WantsText() && !clipInPieces;
    const bool streamToFile = destination && !destination->Failure() && !keepWhole;
    // The sink refers to locals of this function, among them the destination, which is declared
    // earlier and so outlives the output text.
    OutputText outputText(keepWhole ? OutputText::PieceSink() : [&](std::string_view piece) {
        if (streamToFile)
            destination->Write(piece);
        if (clipInPieces)
            platform.Clip.AddPiece(piece);
    });

    const std::string stamp = StampLine(files.BaseName, platform.Time.Now());
    outputText.Append(stamp);
    outputText.Append(LineBreak);
    outputText.Append("'");
    listing.AppendLine(stamp);
    listing.AppendLine("'");

    // Held back during the conversion, so that they are listed below the text and two blank lines.
    Diagnostics warnings;
    ConvertText(reader, *scan, mode, files.BaseName, listing, outputText, warnings);
    outputText.Finish();
    listing.AppendLine(" ");
    listing.AppendLine(" ");
    for (auto& warning : warnings)
        Report(listing, report.Problems, std::move(warning));

    // Warnings leave this outcome as it is; only a failed commit below changes it.
    report.Outcome = RunOutcome::Converted;
    if (destination) {
        if (!streamToFile)
            destination->Write(outputText.Text());
        // Comes after Finish(), so that the text is complete before the file is put in place.
        if (const auto failure = destination->Commit()) {
            Report(listing, report.Problems, {Severity::Error, *failure});
            report.Outcome = RunOutcome::DestinationFailed;
        }
    }
    // Reached after a failed commit too, so the clipboard still gets the text.
    if (keepWhole)
        platform.Clip.SetText(outputText.Text());
    return report;
}

} // namespace divevavavozo
