#include "engine/run.h"

#include "engine/common/controlsshown.h"
#include "engine/common/freedmemory.h"
#include "engine/common/shares.h"
#include "engine/delivery/destinationfile.h"
#include "engine/elf/elfscan.h"
#include "engine/elf/sourcefile.h"
#include "engine/elf/sourcelines.h"
#include "engine/mips/blockviews.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/carriednotes.h"
#include "engine/mips/placementchecks.h"
#include "engine/mips/blockplan.h"
#include "engine/text/linenames.h"
#include "engine/text/outputtext.h"
#include "engine/text/stampline.h"
#include "engine/text/textformat.h"
#include "engine/text/wordwriter.h"

#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace divevavavozo {

namespace {

constexpr std::uint64_t WordsWorthAThread = std::uint64_t{1} << 16;
constexpr std::size_t LinesWorthAThread = 512;
constexpr std::size_t LinesABatch = std::size_t{1} << 12;

// Hands every piece of the text to each of the run's sinks, in order.
class SinkFanOut final : public TextSink {
public:
    void Add(TextSink* sink)
    {
        if (sink)
            sinks_.push_back(sink);
    }
    void Take(std::string_view piece) override
    {
        for (auto* sink : sinks_)
            sink->Take(piece);
    }
    // The first sink, the destination where there is one, may keep the
    // buffer; the others are given the bytes before.
    void TakeOver(TextBuffer& piece) override
    {
        if (sinks_.empty())
            return;
        for (std::size_t i = 1; i < sinks_.size(); ++i)
            sinks_[i]->Take(piece.View());
        sinks_.front()->TakeOver(piece);
    }
    void BlockNames(std::span<const std::string_view> names) override
    {
        for (auto* sink : sinks_)
            sink->BlockNames(names);
    }
    void BlockStarts(std::size_t index, std::uint64_t at) override
    {
        for (auto* sink : sinks_)
            sink->BlockStarts(index, at);
    }
    void BlockEnds(std::size_t index, std::uint64_t at) override
    {
        for (auto* sink : sinks_)
            sink->BlockEnds(index, at);
    }

private:
    std::vector<TextSink*> sinks_;
};

// The diagnostics about the object's code name it, so that one of several
// objects of a build can be told apart.
void AppendAll(Diagnostics& to, Diagnostics more, const std::string& file)
{
    to.reserve(to.size() + more.size());
    for (auto& diagnostic : more) {
        if (diagnostic.File.empty())
            diagnostic.File = file;
        to.push_back(std::move(diagnostic));
    }
}

// The verdicts into the report, the checks' lines after the others; once
// all are together, each about a word gets its source line, where the
// object has a line table.
void TakeChecks(PlacementReport checks, std::span<const std::uint8_t> bytes, const ElfScanResult& scan,
                const std::string& file, Diagnostics& warnings, RunReport& report, std::string& allRun)
{
    // The checks may give thousands of lines; the plan's few go before them
    // without copying those.
    if (warnings.empty()) {
        for (auto& problem : checks.Problems) {
            if (problem.File.empty())
                problem.File = file;
        }
        warnings = std::move(checks.Problems);
    } else {
        AppendAll(warnings, std::move(checks.Problems), file);
    }
    report.Functions = std::move(checks.Functions);
    allRun = std::move(checks.AllRun);
    AttachSourceLines(bytes, scan, warnings);
}

std::vector<BlockSummary> SummariseBlocks(const BlockPlan& plan, std::span<const BlockWords> words)
{
    std::vector<BlockSummary> blocks;
    blocks.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const BlockWords& block = words[i];
        blocks.push_back({plan.Blocks[i].Name, block.Code.End - block.Code.First + block.Changes().Appended.size(),
                          CarriedItems(block), block.Changes().Stubs});
    }
    return blocks;
}

// The verdicts and block summaries name what the scan and the plan hold,
// so the report keeps those; moved, their vectors keep their elements, and
// the names with them, where they are. The blocks' words go with them: made
// on several threads, they are slow to free one by one, and a process that
// ends with its run need not.
void KeepRecords(RunReport& report, ElfScanResult& scan, BlockPlan& plan, std::vector<BlockWords>& words)
{
    struct Held {
        ElfScanResult Scan;
        BlockPlan Plan;
        std::vector<BlockWords> Words;
    };
    report.Records = std::make_shared<const Held>(Held{std::move(scan), std::move(plan), std::move(words)});
}

void ListAllRun(const std::string& allRun, ListingPane& listing)
{
    if (!allRun.empty())
        listing.AppendLine("'  " + allRun);
}

void ListOpening(const ChosenFiles& files, std::string_view destinationLine, std::string_view step,
                 ListingPane& listing)
{
    listing.AppendLine("'  processing " + SourceName(files.SourcePath));
    listing.AppendLine(destinationLine);
    listing.AppendLine(" ");
    listing.AppendLine(step);
    listing.AppendLine(" ");
}

void ListPreparation(ConversionMode mode, const ChosenFiles& files, const RunRules& rules, ListingPane& listing)
{
    listing.Clear();
    const std::string_view step = mode == ConversionMode::Merge ? "'  Using merge Mode" : "'  Using join Mode";
    // An update saves to no file of the run's own; the program is named instead.
    if (rules.UpdatedProgram.empty())
        ListOpening(files, "'  saving to  " + files.DestinationPath, step, listing);
    else
        ListOpening(files, "'  updating   " + rules.UpdatedProgram, step, listing);
}

// A line a function: an object of 200,000 makes as many strings, for nothing
// when the listing goes nowhere.
void ListFunctions(const FunctionTable& functions, ListingPane& listing)
{
    if (!listing.Shows())
        return;
    listing.AppendLine("'  Functions found:");
    listing.AppendLine("'  Address    Function");
    for (const auto& function : functions) {
        std::string line = "'  ";
        line += HexText(function.Address);
        line += "  ";
        AppendShowingControls(line, function.Name);
        listing.AppendLine(line);
    }
    listing.AppendLine("");
}

// Writes the text into the sinks and the listing.
void WriteText(std::span<const std::uint8_t> bytes, std::span<const BlockWords> words, const ElfScanResult& scan,
               const BlockPlan& plan, const ChosenFiles& files, const Platform& platform, const RunRules& rules,
               TextSink& sinks)
{
    ListingPane& listing = platform.Listing;
    std::vector<std::string_view> names;
    names.reserve(plan.Blocks.size());
    for (const auto& block : plan.Blocks)
        names.push_back(block.Name);
    sinks.BlockNames(names);
    OutputText output(sinks, WholeTextPieces);
    const std::string stamp = StampLine(files.BaseName, platform.Time.Now());
    output.Append(stamp);
    output.Append(LineBreak);
    output.Append("'");
    if (rules.UpdatedProgram.empty())
        listing.AppendLine(stamp);
    listing.AppendLine("'");
    WriteBlocks(PlannedBlockViews(bytes, scan, plan, words), listing, output);
    output.Finish();
    listing.AppendLine(" ");
    listing.AppendLine(" ");
}

// The plan's warnings, then the checks' word lines, each made with its
// source line as it is told, then their other lines.
void TellFindings(std::span<const std::uint8_t> bytes, const ElfScanResult& scan, Diagnostics warnings,
                  std::future<PlacementReport> checks, const ChosenFiles& files, const Platform& platform,
                  RunReport& report, std::string& allRun)
{
    PlacementReport checked;
    std::optional<SourceLines> sourceLines;
    if (checks.valid()) {
        checked = checks.get();
        report.Functions = std::move(checked.Functions);
        allRun = std::move(checked.AllRun);
        sourceLines.emplace(bytes, scan);
    }
    const std::string sourceName = SourceName(files.SourcePath);
    const auto tell = [&](Diagnostic warning) {
        if (sourceLines) {
            if (warning.File.empty())
                warning.File = sourceName;
            sourceLines->Attach(warning);
        }
        Report(platform, report.Problems, std::move(warning));
    };
    const std::size_t lines = checked.Lines ? checked.Lines->Count() : 0;
    if (!platform.Problems)
        report.Problems.reserve(report.Problems.size() + warnings.size() + lines + checked.Problems.size());
    for (auto& warning : warnings)
        tell(std::move(warning));
    // Each word line reads its function's name, which lies anywhere in the
    // symbol table: tens of thousands are made on several threads, a batch
    // at a time, and told in order.
    std::vector<std::optional<Diagnostic>> made;
    for (std::size_t first = 0; first < lines; first += LinesABatch) {
        made.resize(std::min(lines - first, LinesABatch));
        ForEachInShares(made.size(), LinesWorthAThread,
                        [&](std::size_t i) { made[i] = checked.Lines->Make(first + i); });
        for (auto& line : made)
            tell(std::move(*line));
    }
    for (auto& problem : checked.Problems)
        tell(std::move(problem));
}

// The text to the listing, the destination and the platform's sink; the
// warnings follow it in the listing, so the listing keeps the text whole.
// Where neither the listing nor the text's receiver shares a stream with
// them, the warnings of a large text are told while the text is written,
// which they do not wait for.
void Deliver(std::span<const std::uint8_t> bytes, const ElfScanResult& scan, const BlockPlan& plan,
             std::span<const BlockWords> words, Diagnostics warnings, std::future<PlacementReport> checks,
             std::string allRun, const ChosenFiles& files, const Platform& platform, const RunRules& rules,
             RunReport& report)
{
    std::optional<DestinationFile> destination;
    SinkFanOut sinks;
    if (!files.DestinationPath.empty())
        sinks.Add(&destination.emplace(files.DestinationPath, SourceFile(files.SourcePath)));
    sinks.Add(platform.TextReceiver);
    // The text is complete, so it replaces the old file while the checks
    // may still be going; a failure is told after their lines all the same.
    Result<void> committed;
    const auto writeText = [&] {
        WriteText(bytes, words, scan, plan, files, platform, rules, sinks);
        if (destination)
            committed = destination->Commit();
        // Out before the warnings, where they may meet it.
        if (platform.TextReceiver)
            platform.TextReceiver->Finish();
        if (platform.Listing.Shows()) {
            for (const auto& line : GrowthLines(plan, words))
                platform.Listing.AppendLine("'  " + ShowingControls(line));
        }
    };
    const auto tellFindings = [&] {
        TellFindings(bytes, scan, std::move(warnings), std::move(checks), files, platform, report, allRun);
    };
    const bool apart =
        !platform.Listing.Shows() && !(platform.TextReceiver && platform.TextReceiver->MeetsDiagnostics());
    BothAtOnce(apart && scan.Words() >= WordsWorthAThread, writeText, tellFindings);
    ListAllRun(allRun, platform.Listing);

    report.Outcome = RunOutcome::Converted;
    if (!committed) {
        Diagnostic failed{DiagnosticKind::CannotWrite, committed.Why()};
        failed.File = files.DestinationPath;
        Report(platform, report.Problems, std::move(failed));
        report.Outcome = RunOutcome::DestinationFailed;
    }
}

} // namespace

void ListChosenFiles(const ChosenFiles& files, std::string_view step, ListingPane& listing)
{
    ListOpening(files, "'  saving to  " + files.DestinationPath, step, listing);
}

RunReport ConversionRun(ConversionMode mode, const ChosenFiles& files, const Platform& platform, RunRules rules)
{
    if (files.SourcePath.empty())
        return {};
    const auto bytes = LoadSource(files.SourcePath);
    if (!bytes) {
        RunReport report;
        report.Outcome = RunOutcome::SourceFailed;
        ListPreparation(mode, files, rules, platform.Listing);
        Diagnostic unread{DiagnosticKind::CannotRead, "cannot be read: " + bytes.Why()};
        unread.File = SourceName(files.SourcePath);
        Report(platform, report.Problems, std::move(unread));
        return report;
    }
    return ConvertSourceBytes(bytes->View(), mode, files, platform, rules);
}

RunReport ConvertSourceBytes(std::span<const std::uint8_t> bytes, ConversionMode mode, const ChosenFiles& files,
                             const Platform& platform, RunRules rules)
{
    // A large object's stages share their work out among threads, which
    // start while it is scanned and planned; a small one's need no pool.
    if (const std::size_t threads = ThreadsWorth(bytes.size() / 4, WordsWorthAThread); threads > 1)
        WorkerPool::Shared().Expect(threads);
    RunReport report;
    report.Outcome = RunOutcome::SourceFailed;
    ListingPane& listing = platform.Listing;
    ListPreparation(mode, files, rules, listing);
    const std::string sourceName = SourceName(files.SourcePath);
    ElfScan scan = ScanElf(bytes, sourceName);
    // A receiver keeps none of them for the warnings' count below.
    const bool scanWarned = HasWarnings(scan.Problems);
    for (auto& problem : scan.Problems)
        Report(platform, report.Problems, std::move(problem));
    if (!scan.Result)
        return report;
    if (auto refusal = IsaLevelRefusal(*scan.Result, sourceName)) {
        Report(platform, report.Problems, std::move(*refusal));
        return report;
    }
    ListFunctions(scan.Result->Functions, listing);

    BlockPlan plan = MakeBlockPlan(*scan.Result, mode, files.BaseName);
    // The update writes no stamp line, so its name may be anything.
    const bool forUpdate = !rules.UpdatedProgram.empty();
    if (auto fine = CheckNamesKeepToTheirLines(PlannedBlockViews(bytes, *scan.Result, plan),
                                               forUpdate ? std::string_view() : std::string_view(files.BaseName),
                                               forUpdate);
        !fine) {
        Diagnostic refused{DiagnosticKind::NameBreaksLine, fine.Why()};
        refused.File = sourceName;
        Report(platform, report.Problems, std::move(refused));
        return report;
    }
    Diagnostics warnings;
    AppendAll(warnings, std::move(plan.Warnings), sourceName);
    if (rules.WarningsAreFatal) {
        // Notes change nothing at run time, so they stop nothing. What the
        // rewrite could not carry is a reason of the checks.
        std::vector<BlockWords> words = RewriteBlocks(bytes, *scan.Result, plan, mode);
        if (rules.BlockSummaries)
            report.Blocks = SummariseBlocks(plan, words);
        std::string allRun;
        TakeChecks(CheckPlacement(bytes, *scan.Result, plan, mode, words, rules.Part), bytes, *scan.Result, sourceName,
                   warnings, report, allRun);
        if (HasWarnings(warnings) || scanWarned) {
            for (auto& warning : warnings)
                Report(platform, report.Problems, std::move(warning));
            ListAllRun(allRun, listing);
            Diagnostic fatal{DiagnosticKind::FatalWarnings, "warnings are errors in this run, so nothing was written"};
            fatal.File = sourceName;
            Report(platform, report.Problems, std::move(fatal));
            report.Outcome = RunOutcome::WarningsWereFatal;
            KeepRecords(report, *scan.Result, plan, words);
            return report;
        }
        Deliver(bytes, *scan.Result, plan, words, std::move(warnings), {}, std::move(allRun), files, platform, rules,
                report);
        KeepRecords(report, *scan.Result, plan, words);
        return report;
    }
    // Nothing waits for their verdict, so for a large text the checks of
    // the words run beside the writing, which takes longer; a small one is
    // not worth a thread.
    const auto launch = scan.Result->Words() >= WordsWorthAThread ? std::launch::async | std::launch::deferred
                                                                  : std::launch::deferred;
    // They look at the words while the rewrite decides the blocks' final
    // ones, then take what it could not carry.
    std::vector<BlockWords> words;
    std::promise<void> rewritten;
    const VerdictList verdicts = rules.Verdicts ? VerdictList::Made : VerdictList::Left;
    auto checks = std::async(launch, [&result = *scan.Result, &plan, &words, bytes, mode, part = rules.Part,
                                      verdicts, forUpdate, done = rewritten.get_future()] {
        PlacementFindings found = FindPlacementProblems(bytes, result, plan, mode, {}, part);
        done.wait();
        AddRewriteOutcome(found, bytes, result, plan, words);
        PlacementReport report = JudgePlacementAsWritten(std::move(found), result, plan, mode, verdicts);
        // An update holds the program beside the text, so the room that
        // judging took goes back: 5 MiB of the largest update's peak.
        if (forUpdate)
            GiveBackFreedMemory();
        return report;
    });
    try {
        words = RewriteBlocks(bytes, *scan.Result, plan, mode);
    } catch (...) {
        rewritten.set_value(); // or the checks wait for ever, and the run with them
        throw;
    }
    rewritten.set_value();
    Deliver(bytes, *scan.Result, plan, words, std::move(warnings), std::move(checks), {}, files, platform, rules,
            report);
    // Made last, in the room the checks leave: for 100,000 blocks it is
    // not small.
    if (rules.BlockSummaries)
        report.Blocks = SummariseBlocks(plan, words);
    KeepRecords(report, *scan.Result, plan, words);
    return report;
}

} // namespace divevavavozo
