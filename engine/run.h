#pragma once

// One conversion: bytes, scan result, block plan, text pieces, sinks.

#include "engine/common/diagnostic.h"
#include "engine/common/platform.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/isachecks.h"
#include "engine/mips/verdict.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// Paths and names are UTF-8.
struct ChosenFiles {
    std::string SourcePath;      // empty: no source chosen; "-": standard input
    std::string DestinationPath; // empty: no file is written
    std::string BaseName = "test";
};

// The listing's opening lines: the chosen files, then `step`, the line that
// says what happens next.
void ListChosenFiles(const ChosenFiles& files, std::string_view step, ListingPane& listing);

enum class RunOutcome {
    NoSource,          // nothing was chosen, nothing was done
    Converted,         // text delivered; there may be warnings
    SourceFailed,      // the source could not be read or was refused; nothing delivered
    DestinationFailed, // the text went to the listing and the clipboard, not to the file
    WarningsWereFatal, // there were warnings and the rules made them fatal; nothing delivered
};

struct RunRules {
    // A warning means code that may not run on the device: deliver nothing.
    bool WarningsAreFatal = false;
    // Set when the blocks go into this BASIC program (UTF-8 path) by an
    // update instead of to a file of the run's own: the listing names it, and
    // shows no stamp line, which the update does not write.
    std::string UpdatedProgram = {};
    // What the part that runs the blocks has: code it cannot run is named.
    PartFeatures Part = {};
    // The report's summaries of the blocks, for a front end that shows them:
    // for 200,000 blocks they are not small.
    bool BlockSummaries = true;
    // The report's verdict for each function, for a front end that shows or
    // checks them; those that cannot run are named either way.
    bool Verdicts = true;
};

// What one block of the text holds, for a front end that shows the blocks.
struct BlockSummary {
    std::string_view Name; // the plan's, which the report keeps
    std::size_t Words = 0;              // all the block's words, carried ones included
    std::vector<std::string> Carries;   // the functions and data it carries: "lcd_pos (24 words)"
    std::size_t Stubs = 0;
};

struct RunReport {
    RunOutcome Outcome = RunOutcome::NoSource;
    Diagnostics Problems = {}; // every warning and error, also shown in the listing
    Verdicts Functions = {};   // what runs where it is loaded, when the source was converted
    std::vector<BlockSummary> Blocks = {}; // in the text's order, when the source was converted
    // The symbol table and the block plan that the verdicts' and blocks'
    // names point into, and the blocks' words.
    std::shared_ptr<const void> Records = nullptr;
};

// Converts the chosen source into BASIC text and delivers it to the listing,
// the destination file (replaced atomically) and the platform's text sink.
RunReport ConversionRun(ConversionMode mode, const ChosenFiles& files, const Platform& platform, RunRules rules = {});

// The same run over source bytes already in memory; files.SourcePath only
// names them (and guards against writing over them).
RunReport ConvertSourceBytes(std::span<const std::uint8_t> bytes, ConversionMode mode, const ChosenFiles& files,
                             const Platform& platform, RunRules rules = {});

} // namespace divevavavozo
