#pragma once

// What will not run where the interpreter loads a block: the checks of the
// words of each block against the plan and the object's sections, and from
// them a verdict for every function with code in a block.
//
// Two stages, so that a later one can change what the words alone say
// before the verdicts are given (the object's relocations, for one, say
// exactly which address a LUI builds): FindPlacementProblems looks at every
// word and gives findings, JudgePlacement turns findings into verdicts and
// the lines of the listing.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/codeowners.h"
#include "engine/mips/isachecks.h"
#include "engine/mips/verdict.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

enum class FindingKind : std::uint8_t {
    FarCall,            // a call rewritten, but too far for the relative branch
    CallOutOfText,      // a call rewritten into the region, but not into .text
    AbsoluteCall,       // a JAL that stays absolute
    AbsoluteJump,       // a J that stays absolute
    CallBetweenBlocks,  // Join: a call into another block, or outside every block
    JumpBetweenBlocks,  // Join: the same for a J made relative
    SectionAddress,     // a LUI whose reach, or exact address, lies in a section
    GlobalPointer,      // a load, store or ADDIU through $gp
    GlobalPointerSetup, // a word of the -mabicalls prologue that sets up $gp
    AddressLeft,        // a LUI that a relocation names, whose data the rewrite could not carry
    Mips16Code,         // the entry of a MIPS16e function, which the interpreter calls as MIPS32
    MicroMipsCode,      // the same for a microMIPS function
    FpuInstruction,     // a word that uses a floating-point unit the part lacks
};

inline constexpr std::size_t FindingKinds = static_cast<std::size_t>(FindingKind::FpuInstruction) + 1;

// Word lines given in full for each function and kind; the rest are counted.
inline constexpr std::uint64_t NamedPerKind = 3;

// One word of a block that will not do where the block is loaded: a reason
// why its function cannot run.
struct Finding {
    FindingKind Kind = FindingKind::SectionAddress;
    bool Exact = false; // SectionAddress: Target is the very address built
    std::uint32_t Function = CodeOwners::None; // the word's function, in CodeOwners' order
    Word Address;                               // of the word
    Word Value;                                 // the word
    // A call's or jump's target; for SectionAddress the address built when
    // Exact, else the upper half the LUI loads, shifted into place; for
    // AddressLeft the index of its note in PlacementFindings::Left.
    Word Target;
    // The function whose code holds a call's or jump's target, or None.
    std::uint32_t TargetFunction = CodeOwners::None;
    // Later calls or jumps of its kind and function, past the first few,
    // to targets that earlier findings name already: counted here, not kept.
    std::uint32_t Repeats = 0;
    // SectionAddress and AddressLeft: the address the code completes from
    // the LUI, when it does, and whether it stores through it.
    std::uint32_t Reached = 0;
    bool ReachedKnown = false;
    bool Stores = false;
};

// A call or jump made relative inside its block (or a stub that falls into
// the next function): the caller runs only where the callee does.
struct CallEdge {
    std::uint32_t Caller = CodeOwners::None;
    std::uint32_t Callee = CodeOwners::None;
    bool Jump = false;
};

struct PlacementFindings {
    // The functions that the findings and edges count in, made once for
    // every stage: each sorts every function symbol.
    CodeOwners Owners;
    std::vector<Finding> Findings; // in address order, but for those added after
    std::vector<CallEdge> Calls;
    Diagnostics Other; // what concerns no one function: words lost after main
    std::vector<LuiNote> Left; // the rewrite's notes of the LUIs whose data stays
};

// The word lines of a judgement, kept as the findings they name and made
// one at a time as they are written: an object of 100,000 functions gives
// hundreds of thousands, most of a run's memory when held as text.
class WordLines {
public:
    virtual ~WordLines() = default;
    virtual std::size_t Count() const = 0;
    virtual Diagnostic Make(std::size_t index) const = 0;
};

struct PlacementReport {
    Diagnostics Problems; // warnings, in the listing's order, the summary last
    // JudgePlacementAsWritten: the word lines, which go before Problems.
    std::shared_ptr<const WordLines> Lines = nullptr;
    Verdicts Functions;
    // When every function can run: the listing's closing line saying so.
    std::string AllRun;
};

// Looks at every word of every block. A LUI that the object's relocations
// name is the rewrite stage's: `words`, its result, says which of those
// still build a link address. `part` says what the part has beyond a
// MIPS32r2 core.
PlacementFindings FindPlacementProblems(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                        const BlockPlan& plan, ConversionMode mode,
                                        std::span<const BlockWords> words = {}, const PartFeatures& part = {});

// A verdict for every function with code in a block; a function that calls
// or jumps to one that cannot run cannot either. The lines: each finding
// named in full up to three per function and kind, then counted; a line for
// each function that cannot run only through another; the block names the
// interpreter refuses; and a closing line with those that cannot run.
PlacementReport JudgePlacement(const PlacementFindings& findings, const ElfScanResult& scan, const BlockPlan& plan,
                               ConversionMode mode);

// Whether a report holds a verdict for each function, for a front end that
// shows or checks them: for 200,000 functions they are not small. Without
// them it still names those that cannot run.
enum class VerdictList { Made, Left };

// The same, with the word lines left in Lines, which keeps `findings`; they
// are made from `scan` and `plan`, which must outlive it.
PlacementReport JudgePlacementAsWritten(PlacementFindings findings, const ElfScanResult& scan, const BlockPlan& plan,
                                        ConversionMode mode, VerdictList verdicts = VerdictList::Made);

// What the rewrite (`words`, its result) changed of the findings, as
// FindPlacementProblems takes it when it is given the words: a call or jump
// into another block that it aimed at a carried copy becomes an edge, and
// each LUI whose data it could not carry a finding of its function, with
// the rewrite's reason.
void AddRewriteOutcome(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
                       const BlockPlan& plan, std::span<const BlockWords> words);

// Both stages.
PlacementReport CheckPlacement(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                               ConversionMode mode, std::span<const BlockWords> words = {},
                               const PartFeatures& part = {});

} // namespace divevavavozo
