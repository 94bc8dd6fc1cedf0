/*
 * Turns the verdicts and block summaries of a run into the words the command line prints: a line
 * for a function, a line for a block, and for --check one failure that names the functions which
 * cannot run. The two line builders pass what they built through ShowingControls and leave the
 * line break to the caller.
 */
#include "cli/functionreport.h"

#include "engine/common/controlsshown.h"

namespace divevavavozo::cli {

std::string FunctionLine(const FunctionVerdict& verdict)
{
    std::string line = HexText(verdict.Address) + " " + std::to_string(verdict.Size) + " ";
    line += verdict.Name;
    if (verdict.Runs) {
        line += " runs";
    } else {
        line += " does not run";
        for (std::size_t i = 0; i < verdict.Reasons.size(); ++i) {
            line += i == 0 ? ": " : "; ";
            line += verdict.Reasons[i];
        }
    }
    // A function without a block of its own is not loaded by that name.
    if (!verdict.Block.empty() && verdict.Block != verdict.Name) {
        line += " (in the block ";
        line += verdict.Block;
        line += ")";
    }
    // Its names and reasons come from the object.
    return ShowingControls(line);
}

std::string BlockLine(const BlockSummary& block)
{
    std::string line = "block ";
    line += block.Name;
    line += ' ';
    line += std::to_string(block.Words);
    line += " words";
    for (std::size_t i = 0; i < block.Carries.size(); ++i) {
        line += i == 0 ? ": carries " : ", ";
        line += block.Carries[i];
    }
    // Stubs join the list the carried functions began, or open it themselves: "block a 76 words:
    // carries b, 1 stub", but "block a 76 words: 1 stub" when nothing is carried.
    if (block.Stubs > 0) {
        line += block.Carries.empty() ? ": " : ", ";
        line += std::to_string(block.Stubs);
        line += block.Stubs == 1 ? " stub" : " stubs";
    }
    return ShowingControls(line);
}

Result<> CheckVerdicts(const Verdicts& verdicts, ConversionMode mode)
{
    std::string names;
    std::size_t count = 0;
    for (const auto& verdict : verdicts) {
        if (verdict.Runs)
            continue;
        // The count is tested before it grows, so the first name alone goes without a comma.
        names += count++ == 0 ? "" : ", ";
        names += verdict.Name;
    }
    if (count == 0)
        return {};
    // Merge is asked first, since its one block keeps the singular however many functions fail.
    const char* where = mode == ConversionMode::Merge ? " where the block is loaded: "
                        : count == 1                  ? " where its block is loaded: "
                                                      : " where their blocks are loaded: ";
    return Failure{(count == 1 ? "1 function cannot run" : std::to_string(count) + " functions cannot run") + where +
                   names};
}

} // namespace divevavavozo::cli
