// The second stage of the placement checks: from the findings of the words,
// a verdict for every function with code in a block, and the lines that
// name them.

#include "engine/mips/placementchecks.h"

#include "engine/common/shares.h"
#include "engine/mips/addressuse.h"
#include "engine/mips/sectionpages.h"

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <span>
#include <string_view>
#include <unordered_map>

namespace divevavavozo {

namespace {

// Hops of a chain of calls given by name before the rest are counted.
constexpr std::size_t NamedHops = 3;

std::string WordAt(Word word, Word at)
{
    return "the word " + HexText(word) + " at " + HexText(at);
}

// A letter, then letters, digits or "_": what the interpreter takes as a name.
bool IsBasicName(std::string_view name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name.front()))
        return false;
    for (const char c : name.substr(1)) {
        if (!letter(c) && !digit(c) && c != '_')
            return false;
    }
    return true;
}

// What C puts the addresses of a section into code, and what to do instead.
enum class SectionUse { ReadOnly, Variables, Code, Other };

SectionUse UseOf(std::string_view name)
{
    const auto is = [&](std::string_view prefix) {
        return name == prefix || (name.starts_with(prefix) && name.size() > prefix.size() &&
                                  name[prefix.size()] == '.');
    };
    if (is(".rodata") || is(".rdata") || is(".srodata"))
        return SectionUse::ReadOnly;
    if (is(".data") || is(".sdata") || is(".bss") || is(".sbss") || is(".lit4") || is(".lit8"))
        return SectionUse::Variables;
    if (is(".text"))
        return SectionUse::Code;
    return SectionUse::Other;
}

struct SectionConstructs {
    std::string What; // "a string constant, a const table or a switch table"
    std::string Fix;
};

SectionConstructs ConstructsOf(const std::vector<const AllocatedSection*>& sections)
{
    std::array<bool, 4> seen{};
    for (const auto* section : sections)
        seen[static_cast<std::size_t>(UseOf(section->Name))] = true;
    static constexpr std::array<std::initializer_list<const char*>, 4> What{{
        {"a string constant", "a const table", "a switch table"},
        {"a global or static variable"},
        {"a function's address"},
        {"data of the object"},
    }};
    static constexpr std::array<const char*, 4> Fix{
        "pass the data in from BASIC through an argument (for a switch, build with -fno-jump-tables "
        "-fno-tree-switch-conversion)",
        "keep the value in a local variable, or pass it in from BASIC by reference",
        "call functions by name, not through their addresses", "keep the code off the object's fixed addresses"};
    std::vector<const char*> nouns;
    SectionConstructs constructs;
    for (std::size_t use = 0; use < seen.size(); ++use) {
        if (!seen[use])
            continue;
        nouns.insert(nouns.end(), What[use].begin(), What[use].end());
        constructs.Fix += (constructs.Fix.empty() ? "" : "; ") + std::string(Fix[use]);
    }
    for (std::size_t i = 0; i < nouns.size(); ++i)
        constructs.What += (i == 0 ? "" : i + 1 == nouns.size() ? " or " : ", ") + std::string(nouns[i]);
    return constructs;
}

// What tells apart the targets of findings of one kind: the function
// called, the address built, or nothing.
std::uint64_t TargetKey(const Finding& finding)
{
    switch (finding.Kind) {
    case FindingKind::GlobalPointer:
    case FindingKind::GlobalPointerSetup:
        return 0;
    case FindingKind::AddressLeft:
        return std::uint64_t{2} << 32 | finding.Target.Value();
    case FindingKind::SectionAddress:
        return finding.Exact ? finding.Target.Value() : std::uint64_t{1} << 32 | (finding.Target.Value() >> 16);
    default:
        break;
    }
    return finding.TargetFunction == CodeOwners::None ? std::uint64_t{1} << 32 | finding.Target.Value()
                                                      : std::uint64_t{finding.TargetFunction};
}

std::string Lie(const std::vector<const AllocatedSection*>& sections)
{
    return SectionNames(sections) + (sections.size() == 1 ? " lies" : " lie");
}

// What a function knows of why it cannot run.
struct Judgement {
    std::vector<std::string> Reasons;
    std::uint32_t Through = CodeOwners::None;
    bool ThroughJump = false;
    bool InBlock = false;
};

// A word line to be made: the finding it names or, without one, the line
// that counts how many more of a kind one function has.
struct LineToMake {
    const Finding* Word = nullptr;
    std::uint64_t More = 0;
    std::uint32_t Function = 0;
    std::uint8_t Kind = 0;
    bool SetsUpGp = false;
};

class Judge {
public:
    Judge(const PlacementFindings& found, const ElfScanResult& scan, const BlockPlan& plan, ConversionMode mode,
          VerdictList verdicts = VerdictList::Made)
        : found_(found), scan_(scan), plan_(plan), join_(mode != ConversionMode::Merge),
          verdicts_(verdicts == VerdictList::Made), owners_(found.Owners), pages_(scan.Sections),
          judged_(owners_.Functions().size())
    {
    }

    // The report, with the word lines made unless `makeLines` is false:
    // then they are left for TakeLines() and MakeLine().
    PlacementReport Give(bool makeLines = true);
    // By share, in order.
    std::vector<std::vector<LineToMake>> TakeLines() { return std::move(lines_); }
    Diagnostic MakeLine(const LineToMake& line) const;

private:
    void MarkCodeInBlocks(const std::vector<Finding>& findings);
    // The word lines are judged here, and made last, by MakeWordLines().
    void JudgeWords(const std::vector<Finding>& findings);
    void MakeWordLines();
    // The functions of findings [starts[first], starts[end]), one group of
    // findings a function; their word lines to be made go to `lines`.
    void JudgeGroups(const std::vector<Finding>& findings, std::span<const std::size_t> starts, std::size_t first,
                     std::size_t end, std::vector<LineToMake>& lines);
    void FindReachedSections(const std::vector<Finding>& findings);
    void JudgeBlockNames();
    void Propagate();
    void NameThoseThatFailThrough();
    void Summarise();

    Diagnostic WordLine(const Finding& finding, bool setsUpGp) const;
    // What a word line names: its function, "the word 3C039D01 at 9D000000"
    // and whether the function sets up $gp.
    struct WordPlace {
        std::string Owner;
        std::string Word;
        bool SetsUpGp = false;
    };
    // A word line of each kind of finding, and what the counted rest of them are.
    using LineMaker = Diagnostic (Judge::*)(const Finding&, const WordPlace&) const;
    struct FindingRow {
        FindingKind Finding;
        DiagnosticKind Kind;
        const char* Plural; // for "and N more ... in f"
        LineMaker Line;
    };
    static const std::array<FindingRow, FindingKinds> Rows;
    static constexpr bool RowsInPlace();
    Diagnostic FarCallLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic CallOutOfTextLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic AbsoluteLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic BetweenBlocksLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic SectionAddressLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic AddressLeftLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic GlobalPointerLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic GpSetupLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic CompressedLine(const Finding& finding, const WordPlace& at) const;
    Diagnostic FpuLine(const Finding& finding, const WordPlace& at) const;
    // "writes frames_drawn, a variable in .bss": what the code does with the
    // data symbol whose address it completes, when it does.
    struct DataNamed {
        std::string Phrase;
        bool Variable = false;
    };
    std::optional<DataNamed> NameData(const Finding& finding) const;
    // The findings of one kind of one function, one for each target.
    using Distinct = std::vector<const Finding*>;
    std::string ReasonOf(FindingKind kind, const Distinct& distinct) const;
    std::string TargetsOf(const Distinct& distinct, bool byFunction) const;
    // The sections a LUI finding concerns: those holding its exact address,
    // or those its reach overlaps.
    std::vector<const AllocatedSection*> SectionsOf(const Finding& finding) const;
    std::string ThroughPhrase(std::uint32_t function) const;
    std::string TargetName(Word target) const;
    std::string TargetText(const Finding& finding) const;
    bool InABlock(Word target) const;
    std::string Name(std::uint32_t function) const
    {
        return function == CodeOwners::None ? std::string("the code before the first function")
                                            : owners_.Functions()[function].Entry->Name;
    }

    const PlacementFindings& found_;
    const ElfScanResult& scan_;
    const BlockPlan& plan_;
    bool join_;
    bool verdicts_; // a verdict for each function is made
    const CodeOwners& owners_;
    SectionPages pages_;
    std::vector<Judgement> judged_;
    std::vector<const Block*> blockOf_; // by function: the block that holds its first word, or none
    PlacementReport report_;
    std::vector<std::vector<LineToMake>> lines_; // by share, until MakeWordLines()
    // By upper half, found before the words are judged, on several threads.
    std::unordered_map<std::uint32_t, std::vector<const AllocatedSection*>> reached_;
};

std::vector<const AllocatedSection*> Judge::SectionsOf(const Finding& finding) const
{
    if (!finding.Exact)
        return reached_.at(finding.Target.Value() >> 16);
    std::vector<const AllocatedSection*> holding;
    for (const auto& section : scan_.Sections) {
        if (finding.Target.Value() - section.Address < section.Size)
            holding.push_back(&section);
    }
    return holding;
}

// An object may hold many sections, and many LUIs build the same upper half.
void Judge::FindReachedSections(const std::vector<Finding>& findings)
{
    for (const auto& finding : findings) {
        const std::uint32_t upper = finding.Target.Value() >> 16;
        if (finding.Kind == FindingKind::SectionAddress && !finding.Exact && !reached_.contains(upper))
            reached_.emplace(upper, pages_.Reached(upper));
    }
}

bool Judge::InABlock(Word target) const
{
    return scan_.Holds(target) &&
           plan_.BlockHolding((target.Value() - scan_.TextAddress.Value()) / 4) != nullptr;
}

// "g (9D000020)" for a target at a function's start, else the address.
std::string Judge::TargetText(const Finding& finding) const
{
    const std::uint32_t at = finding.TargetFunction;
    if (at != CodeOwners::None && owners_.Functions()[at].Entry->Address == finding.Target)
        return owners_.Functions()[at].Entry->Name + " (" + HexText(finding.Target) + ")";
    return HexText(finding.Target);
}

std::string Judge::TargetName(Word target) const
{
    const std::uint32_t at = owners_.StartingAt(target);
    return at == CodeOwners::None ? HexText(target) : owners_.Functions()[at].Entry->Name;
}

void Judge::MarkCodeInBlocks(const std::vector<Finding>& findings)
{
    // Both in address order: one walk, not a search a function.
    const auto& functions = owners_.Functions();
    const auto& blocks = plan_.Blocks;
    blockOf_.assign(functions.size(), nullptr);
    std::size_t b = 0;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const std::uint64_t word = (functions[i].Start - scan_.TextAddress.Value()) / 4;
        while (b < blocks.size() && blocks[b].Words.End <= word)
            ++b;
        if (b < blocks.size() && blocks[b].Words.First <= word)
            blockOf_[i] = &blocks[b];
        judged_[i].InBlock = blockOf_[i] != nullptr;
    }
    for (const auto& finding : findings) {
        if (finding.Function != CodeOwners::None)
            judged_[finding.Function].InBlock = true;
    }
}

constexpr std::array<Judge::FindingRow, FindingKinds> Judge::Rows{{
    {FindingKind::FarCall, DiagnosticKind::FarCall, "calls too far for a relative branch", &Judge::FarCallLine},
    {FindingKind::CallOutOfText, DiagnosticKind::CallOutside, "calls out of .text", &Judge::CallOutOfTextLine},
    {FindingKind::AbsoluteCall, DiagnosticKind::AbsoluteCall, "calls that stay absolute", &Judge::AbsoluteLine},
    {FindingKind::AbsoluteJump, DiagnosticKind::AbsoluteJump, "jumps that stay absolute", &Judge::AbsoluteLine},
    {FindingKind::CallBetweenBlocks, DiagnosticKind::CallBetween, "calls into other blocks", &Judge::BetweenBlocksLine},
    {FindingKind::JumpBetweenBlocks, DiagnosticKind::JumpBetween, "jumps into other blocks", &Judge::BetweenBlocksLine},
    {FindingKind::SectionAddress, DiagnosticKind::SectionAddress, "addresses of the object's sections",
     &Judge::SectionAddressLine},
    {FindingKind::GlobalPointer, DiagnosticKind::GlobalPointer, "uses of $gp", &Judge::GlobalPointerLine},
    {FindingKind::GlobalPointerSetup, DiagnosticKind::GpPrologue, "words that set up $gp", &Judge::GpSetupLine},
    {FindingKind::AddressLeft, DiagnosticKind::AddressLeft, "addresses of data that stays", &Judge::AddressLeftLine},
    {FindingKind::Mips16Code, DiagnosticKind::Mips16, "MIPS16e functions", &Judge::CompressedLine},
    {FindingKind::MicroMipsCode, DiagnosticKind::MicroMips, "microMIPS functions", &Judge::CompressedLine},
    {FindingKind::FpuInstruction, DiagnosticKind::Fpu, "words that use the floating-point unit", &Judge::FpuLine},
}};

constexpr bool Judge::RowsInPlace()
{
    for (std::size_t i = 0; i < FindingKinds; ++i) {
        if (static_cast<std::size_t>(Rows[i].Finding) != i)
            return false;
    }
    return true;
}

Diagnostic Judge::WordLine(const Finding& finding, bool setsUpGp) const
{
    static_assert(RowsInPlace(), "Judge::Rows needs one row for each FindingKind, in its order");
    const WordPlace at{finding.Function == CodeOwners::None ? owners_.Owner(finding.Address) : Name(finding.Function),
                       WordAt(finding.Value, finding.Address), setsUpGp};
    Diagnostic line = (this->*Rows[static_cast<std::size_t>(finding.Kind)].Line)(finding, at);
    if (finding.Function != CodeOwners::None)
        line.Function = owners_.Functions()[finding.Function].Entry->Name;
    line.Address = finding.Address;
    line.Value = finding.Value;
    return line;
}

Diagnostic Judge::FarCallLine(const Finding& finding, const WordPlace& at) const
{
    return {DiagnosticKind::FarCall, at.Owner + "'s call at " + HexText(finding.Address) + " to " +
                                         TargetText(finding) + " (the word " + HexText(finding.Value) +
                                         ") is too far for a relative branch; the rewritten word branches elsewhere"};
}

Diagnostic Judge::CallOutOfTextLine(const Finding& finding, const WordPlace& at) const
{
    return {DiagnosticKind::CallOutside,
            at.Owner + " calls " + TargetText(finding) + " (" + at.Word +
                "), which lies outside .text: the relative branch that replaces the call lands outside the block"};
}

Diagnostic Judge::AbsoluteLine(const Finding& finding, const WordPlace& at) const
{
    const bool call = finding.Kind == FindingKind::AbsoluteCall;
    Diagnostic line{call ? DiagnosticKind::AbsoluteCall : DiagnosticKind::AbsoluteJump,
                    at.Owner + (call ? " calls " : " jumps to ") + TargetText(finding) + " (" + at.Word +
                        "), which stays an absolute " + (call ? "call: " : "jump: ")};
    if (!scan_.Holds(finding.Target)) {
        line.Text += std::string("its target lies outside .text, and the ") + (call ? "call" : "jump") +
                     " reaches it only while the block runs in the same 256 MiB region";
        line.Fix = "call code outside the object through an address passed in from BASIC";
    } else if (call) {
        line.Text += "only calls into the 1 MiB of .text's start (words 0F4xxxxx) are made relative";
    } else {
        line.Text += "its target is too far for a relative branch, so loaded elsewhere the jump still lands at "
                     "the link address";
    }
    return line;
}

Diagnostic Judge::BetweenBlocksLine(const Finding& finding, const WordPlace& at) const
{
    const bool call = finding.Kind == FindingKind::CallBetweenBlocks;
    return {call ? DiagnosticKind::CallBetween : DiagnosticKind::JumpBetween,
            at.Owner + (call ? " calls " : " jumps to ") + TargetText(finding) +
                (InABlock(finding.Target) ? " in another block" : " outside every block") + " (" + at.Word +
                "), which its block cannot carry: no function symbol owns that code, or the block would grow past "
                "a relative branch's reach"};
}

std::optional<Judge::DataNamed> Judge::NameData(const Finding& finding) const
{
    if (!finding.ReachedKnown)
        return std::nullopt;
    const DataSymbol* object = ObjectHolding(scan_, finding.Reached);
    const auto section = std::find_if(scan_.Sections.begin(), scan_.Sections.end(), [&](const AllocatedSection& s) {
        return finding.Reached - s.Address < s.Size;
    });
    if (!object || object->Name.empty() || section == scan_.Sections.end())
        return std::nullopt;
    const SectionUse use = UseOf(section->Name);
    if (use != SectionUse::Variables && use != SectionUse::ReadOnly)
        return std::nullopt;
    const bool variable = use == SectionUse::Variables;
    return DataNamed{std::string(finding.Stores ? "writes " : "reads ") + object->Name +
                         (variable ? ", a variable in " : ", a constant in ") + section->Name,
                     variable};
}

// A variable that the code only reads travels once it is const, as
// read-only data does with the object's relocations.
constexpr std::string_view FixConst = "declare it const so that it travels";

Diagnostic Judge::SectionAddressLine(const Finding& finding, const WordPlace& at) const
{
    if (const auto named = NameData(finding); named) {
        Diagnostic line{DiagnosticKind::SectionAddress,
                        at.Owner + " " + named->Phrase + " (" + at.Word +
                            "), which does not travel with the block, and the address does not move with it"};
        if (scan_.Relocations.Present)
            line.Text += "; no relocation says what it builds";
        if (named->Variable && finding.Stores)
            line.Fix = FixVariable;
        else if (named->Variable && scan_.Relocations.Present)
            line.Fix = FixConst;
        else
            line.Fix = std::string(named->Variable ? "declare it const and " : "") +
                       "link with -Wl,-q so that it travels, or pass it in from BASIC " +
                       (named->Variable ? "by reference" : "through an argument");
        return line;
    }
    const auto sections = SectionsOf(finding);
    const SectionConstructs constructs = ConstructsOf(sections);
    const std::string where =
        finding.Exact ? "the address " + HexText(finding.Target) + ", in " + SectionNames(sections)
                      : "an address in " + HexText(Word(ReachFirst(finding.Target.Value() >> 16))) + " to " +
                            HexText(Word(ReachLast(finding.Target.Value() >> 16))) + ", where " + Lie(sections);
    Diagnostic line{DiagnosticKind::SectionAddress,
                    at.Owner + " builds " + where + " (" + at.Word + "): likely " + constructs.What +
                        ", which does not travel with the block, and the address does not move with it",
                    constructs.Fix};
    // With the object's relocations read-only data travels; this LUI
    // none of them names.
    if (scan_.Relocations.Present)
        line.Text += "; no relocation says what it builds";
    else if (constructs.What.find("const table") != std::string::npos)
        line.Fix = "link with -Wl,-q so that read-only data can travel with the block, or " + line.Fix;
    return line;
}

Diagnostic Judge::AddressLeftLine(const Finding& finding, const WordPlace& at) const
{
    const LuiNote& note = found_.Left[finding.Target.Value()];
    if (!note.Variable)
        return {DiagnosticKind::AddressLeft, at.Owner + " builds an address in " + note.Section + " (" + at.Word +
                                                 "), which does not move with the block: " + note.Why};
    const auto named = NameData(finding);
    const std::string what = named ? named->Phrase
                                   : std::string(finding.Stores ? "writes" : "reads") + " a variable in " + note.Section;
    return {DiagnosticKind::AddressLeft,
            at.Owner + " " + what + " (" + at.Word + "), which does not move with the block: " + note.Why,
            std::string(finding.Stores ? FixVariable : FixConst)};
}

Diagnostic Judge::GlobalPointerLine(const Finding&, const WordPlace& at) const
{
    Diagnostic line{DiagnosticKind::GlobalPointer,
                    at.Owner + " reaches memory through $gp (" + at.Word + "): $gp is not this code's on the device"};
    if (at.SetsUpGp)
        line.Fix = "build with -mno-abicalls -fno-pic, which reach globals without the global offset table";
    return line;
}

Diagnostic Judge::GpSetupLine(const Finding&, const WordPlace& at) const
{
    return {DiagnosticKind::GpPrologue, at.Owner + " sets up $gp as -mabicalls code does, from _gp_disp (" +
                                            at.Word + "): $gp is not this code's on the device"};
}

Diagnostic Judge::CompressedLine(const Finding& finding, const WordPlace& at) const
{
    const bool mips16 = finding.Kind == FindingKind::Mips16Code;
    return {mips16 ? DiagnosticKind::Mips16 : DiagnosticKind::MicroMips,
            at.Owner + " is " + (mips16 ? "MIPS16e" : "microMIPS") + " code (its symbol says so; " + at.Word +
                "): the interpreter calls a block's entry as MIPS32 code, which reads these halfwords as other "
                "instructions"};
}

Diagnostic Judge::FpuLine(const Finding&, const WordPlace& at) const
{
    return {DiagnosticKind::Fpu, at.Owner + " uses the floating-point unit (" + at.Word +
                                     "): most parts that run these blocks have none, and there the instruction traps"};
}

// "g", "g and h", "g, h and k", "g, h, k and 4 more": the targets by name.
std::string Judge::TargetsOf(const Distinct& distinct, bool byFunction) const
{
    std::string names;
    const std::size_t named = std::min<std::size_t>(distinct.size(), NamedPerKind);
    for (std::size_t i = 0; i < named; ++i) {
        const bool last = i + 1 == named && distinct.size() == named;
        names += (i == 0 ? "" : last ? " and " : ", ") +
                 (byFunction ? TargetName(distinct[i]->Target) : HexText(distinct[i]->Target));
    }
    if (distinct.size() > named)
        names += " and " + std::to_string(distinct.size() - named) + " more";
    return names;
}

// The reason that the findings of one kind give their function.
std::string Judge::ReasonOf(FindingKind kind, const Distinct& distinct) const
{
    const bool many = distinct.size() > 1;
    switch (kind) {
    case FindingKind::FarCall:
        return "calls " + TargetsOf(distinct, true) + " too far for a relative branch";
    case FindingKind::CallOutOfText:
        return "calls " + TargetsOf(distinct, false) + ", outside .text";
    case FindingKind::AbsoluteCall:
        return std::string(many ? "keeps absolute calls to " : "keeps an absolute call to ") + TargetsOf(distinct, true);
    case FindingKind::AbsoluteJump:
        return std::string(many ? "keeps absolute jumps to " : "keeps an absolute jump to ") + TargetsOf(distinct, true);
    case FindingKind::CallBetweenBlocks:
    case FindingKind::JumpBetweenBlocks: {
        // Where the targets lie, from those named.
        bool inside = false, outside = false;
        for (std::size_t i = 0; i < std::min<std::size_t>(distinct.size(), NamedPerKind); ++i)
            (InABlock(distinct[i]->Target) ? inside : outside) = true;
        const char* where = inside && outside ? " in other blocks or outside every block"
                            : outside         ? " outside every block"
                            : many            ? " in other blocks"
                                              : " in another block";
        return std::string(kind == FindingKind::CallBetweenBlocks ? "calls " : "jumps to ") + TargetsOf(distinct, true) +
               where;
    }
    case FindingKind::SectionAddress: {
        // The sections of the first few addresses.
        std::vector<const AllocatedSection*> sections;
        for (std::size_t i = 0; i < std::min<std::size_t>(distinct.size(), NamedPerKind); ++i) {
            for (const auto* section : SectionsOf(*distinct[i])) {
                if (std::find(sections.begin(), sections.end(), section) == sections.end())
                    sections.push_back(section);
            }
        }
        std::sort(sections.begin(), sections.end());
        return "builds an address in " + SectionNames(sections) + " (" + ConstructsOf(sections).What + ")";
    }
    case FindingKind::GlobalPointer:
        return "reaches memory through $gp";
    case FindingKind::GlobalPointerSetup:
        return "sets up $gp as -mabicalls code does";
    case FindingKind::AddressLeft: {
        std::vector<std::string> sections;
        for (const Finding* left : distinct) {
            const std::string& section = found_.Left[left->Target.Value()].Section;
            if (std::find(sections.begin(), sections.end(), section) == sections.end())
                sections.push_back(section);
        }
        std::string names;
        for (const auto& section : sections)
            names += (names.empty() ? "" : ", ") + section;
        return "builds an address in " + names + ", which does not move with the block";
    }
    case FindingKind::Mips16Code:
        return "is MIPS16e code, which the interpreter does not call";
    case FindingKind::MicroMipsCode:
        return "is microMIPS code, which the interpreter does not call";
    case FindingKind::FpuInstruction:
        return "uses the floating-point unit";
    }
    return {};
}

// Function by function, in address order: the first few words of each kind
// by name, the rest counted. The functions are judged apart from each
// other, so a text full of findings shares them out among threads.
void Judge::JudgeWords(const std::vector<Finding>& findings)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (i == 0 || findings[i].Function != findings[i - 1].Function)
            starts.push_back(i);
    }
    starts.push_back(findings.size());
    const std::size_t groups = starts.size() - 1;
    // A merged block's few thousand findings are judged before their lines
    // can be told, which then end after its text: on threads from 1,024,
    // the 2 MiB Merge is about a millisecond sooner.
    constexpr std::size_t FindingsWorthAThread = 1024;
    lines_.assign(ThreadsWorth(findings.size(), FindingsWorthAThread), {});
    InShares(groups, lines_.size(), [&](std::size_t share, std::size_t first, std::size_t end) {
        JudgeGroups(findings, starts, first, end, lines_[share]);
    });
}

// The word lines go before all others, made in their places once the count
// of all is known, each share on a thread: made apart and moved together, or
// grown past their room, the lines of 100,000 functions, most of the run's
// memory, were held twice.
void Judge::MakeWordLines()
{
    std::vector<std::size_t> offsets;
    std::size_t count = 0;
    for (const auto& share : lines_) {
        offsets.push_back(count);
        count += share.size();
    }
    Diagnostics all;
    all.reserve(count + report_.Problems.size());
    all.resize(count, Diagnostic(DiagnosticKind::CannotRun, {})); // each made in its place below
    InShares(lines_.size(), lines_.size(), [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t share = first; share < end; ++share) {
            for (std::size_t i = 0; i < lines_[share].size(); ++i) {
                // Kept to the run's end, so without the room their making left.
                Diagnostic& made = all[offsets[share] + i];
                made = MakeLine(lines_[share][i]);
                made.Text.shrink_to_fit();
                made.Fix.shrink_to_fit();
            }
        }
    });
    lines_.clear();
    std::move(report_.Problems.begin(), report_.Problems.end(), std::back_inserter(all));
    report_.Problems = std::move(all);
}

Diagnostic Judge::MakeLine(const LineToMake& line) const
{
    if (line.Word)
        return WordLine(*line.Word, line.SetsUpGp);
    // The fix is that of the lines before it.
    Diagnostic more{Rows[line.Kind].Kind,
                    "and " + std::to_string(line.More) + " more " + Rows[line.Kind].Plural + " in " + Name(line.Function),
                    {}};
    if (line.Function != CodeOwners::None)
        more.Function = Name(line.Function);
    return more;
}

void Judge::JudgeGroups(const std::vector<Finding>& findings, std::span<const std::size_t> starts, std::size_t first,
                        std::size_t end, std::vector<LineToMake>& lines)
{
    // The targets of one function by kind, each once, in the order met:
    // callees are told apart by the kinds they were met for, a bit each,
    // cleared after the function; the rest by sorting. (A stamp of the
    // function and kind for each callee was four times the room, on each
    // of the threads at once, at the run's peak of memory.)
    static_assert(FindingKinds <= 16);
    std::array<Distinct, FindingKinds> distinct;
    std::array<std::vector<std::pair<std::uint64_t, const Finding*>>, FindingKinds> others;
    std::array<std::uint64_t, FindingKinds> counts{};
    std::vector<std::uint16_t> metFor(owners_.Functions().size(), 0);
    for (std::uint64_t group = first; group < end; ++group) {
        const std::size_t from = starts[group];
        const std::size_t to = starts[group + 1];
        const std::uint32_t function = findings[from].Function;
        bool setsUpGp = false;
        for (std::size_t i = from; i < to; ++i)
            setsUpGp |= findings[i].Kind == FindingKind::GlobalPointerSetup;
        for (std::size_t kind = 0; kind < FindingKinds; ++kind) {
            distinct[kind].clear();
            others[kind].clear();
            counts[kind] = 0;
        }
        for (std::size_t i = from; i < to; ++i) {
            const Finding& finding = findings[i];
            const auto kind = static_cast<std::size_t>(finding.Kind);
            if (counts[kind] < NamedPerKind)
                lines.push_back({&finding, 0, function, 0, setsUpGp});
            counts[kind] += 1 + std::uint64_t{finding.Repeats};
            const std::uint64_t key = TargetKey(finding);
            if (key < metFor.size() && finding.Kind != FindingKind::SectionAddress &&
                finding.Kind != FindingKind::GlobalPointer && finding.Kind != FindingKind::GlobalPointerSetup) {
                const auto bit = static_cast<std::uint16_t>(1u << kind);
                if (!(metFor[key] & bit)) {
                    metFor[key] |= bit;
                    distinct[kind].push_back(&finding);
                }
            } else {
                others[kind].push_back({key, &finding});
            }
        }
        for (const Distinct& callees : distinct) {
            for (const Finding* callee : callees)
                metFor[TargetKey(*callee)] = 0;
        }
        for (std::size_t kind = 0; kind < FindingKinds; ++kind) {
            if (counts[kind] <= NamedPerKind)
                continue;
            lines.push_back({nullptr, counts[kind] - NamedPerKind, function, static_cast<std::uint8_t>(kind), false});
        }
        if (function == CodeOwners::None)
            continue;
        // A reason for each kind, naming its targets once each, the first met first.
        for (std::size_t kind = 0; kind < FindingKinds; ++kind) {
            auto& rest = others[kind];
            auto& all = distinct[kind];
            if (!rest.empty()) {
                std::sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
                    return a.first != b.first ? a.first < b.first
                                              : a.second->Address.Value() < b.second->Address.Value();
                });
                rest.erase(std::unique(rest.begin(), rest.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           rest.end());
                for (const auto& [key, finding] : rest)
                    all.push_back(finding);
                std::sort(all.begin(), all.end(),
                          [](const Finding* a, const Finding* b) { return a->Address.Value() < b->Address.Value(); });
            }
            if (!all.empty())
                judged_[function].Reasons.push_back(ReasonOf(static_cast<FindingKind>(kind), all));
        }
    }
}

void Judge::JudgeBlockNames()
{
    std::vector<bool> refused(plan_.Blocks.size(), false);
    for (std::size_t b = 0; b < plan_.Blocks.size(); ++b) {
        const Block& block = plan_.Blocks[b];
        if (IsBasicName(block.Name))
            continue;
        refused[b] = true;
        Diagnostic line{DiagnosticKind::BlockName,
                        "the block name \"" + std::string(block.Name) +
                            "\" is not a BASIC name (a letter, then letters, digits or _): the interpreter refuses "
                            "the block",
                        join_ ? std::string(RowOf(DiagnosticKind::BlockName).Fix)
                              : "choose a destination whose name up to its first dot is a BASIC name, such as "
                                "my_prog.bas (or give the block's name with -n)"};
        if (join_)
            line.Function = block.Name;
        report_.Problems.push_back(std::move(line));
    }
    if (std::find(refused.begin(), refused.end(), true) == refused.end())
        return;
    // Every function of such a block cannot run.
    const auto& functions = owners_.Functions();
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const auto word = scan_.WordStartingAt(functions[i].Entry->Address);
        const Block* block = word ? plan_.BlockHolding(*word) : nullptr;
        if (block && refused[static_cast<std::size_t>(block - plan_.Blocks.data())])
            judged_[i].Reasons.push_back("lies in the block \"" + std::string(block->Name) +
                                         "\", whose name the interpreter refuses");
    }
}

// Breadth first from the functions that cannot run by their own words, so
// that each caller names the nearest of them.
void Judge::Propagate()
{
    const std::size_t count = judged_.size();
    std::vector<std::uint32_t> firstCaller(count + 1, 0);
    for (const auto& call : found_.Calls) {
        if (call.Callee < count && call.Caller < count)
            ++firstCaller[call.Callee + 1];
    }
    for (std::size_t i = 0; i < count; ++i)
        firstCaller[i + 1] += firstCaller[i];
    std::vector<const CallEdge*> callers(firstCaller[count]);
    std::vector<std::uint32_t> filled(firstCaller.begin(), firstCaller.end() - 1);
    for (const auto& call : found_.Calls) {
        if (call.Callee < count && call.Caller < count)
            callers[filled[call.Callee]++] = &call;
    }
    std::deque<std::uint32_t> failing;
    std::vector<bool> fails(count, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!judged_[i].Reasons.empty()) {
            fails[i] = true;
            failing.push_back(i);
        }
    }
    while (!failing.empty()) {
        const std::uint32_t callee = failing.front();
        failing.pop_front();
        for (std::uint32_t at = firstCaller[callee]; at < firstCaller[callee + 1]; ++at) {
            const CallEdge& call = *callers[at];
            if (fails[call.Caller])
                continue;
            fails[call.Caller] = true;
            judged_[call.Caller].Through = callee;
            judged_[call.Caller].ThroughJump = call.Jump;
            failing.push_back(call.Caller);
        }
    }
}

// "calls g, which calls h, which builds an address in .rodata (...)".
std::string Judge::ThroughPhrase(std::uint32_t function) const
{
    std::string phrase;
    std::size_t hops = 0;
    std::uint32_t at = function;
    while (judged_[at].Through != CodeOwners::None) {
        const Judgement& judged = judged_[at];
        if (hops < NamedHops) {
            phrase += (hops == 0 ? "" : ", which ") + std::string(judged.ThroughJump ? "jumps to " : "calls ") +
                      Name(judged.Through);
        }
        at = judged.Through;
        ++hops;
    }
    if (hops > NamedHops)
        phrase += ", which through " + std::to_string(hops - NamedHops) + " more " +
                  (hops - NamedHops == 1 ? "call" : "calls") + " reaches " + Name(at);
    return phrase + ", which " + judged_[at].Reasons.front();
}

void Judge::NameThoseThatFailThrough()
{
    for (std::uint32_t i = 0; i < judged_.size(); ++i) {
        auto& judged = judged_[i];
        if (judged.Through == CodeOwners::None || !judged.InBlock)
            continue;
        judged.Reasons.push_back(ThroughPhrase(i));
        Diagnostic line{DiagnosticKind::CannotRun,
                        Name(i) + " cannot run where its block is loaded: it " + judged.Reasons.back(),
                        "make " + Name(judged.Through) + " run where it is loaded first (see its warnings)"};
        line.Function = Name(i);
        report_.Problems.push_back(std::move(line));
    }
}

void Judge::Summarise()
{
    const auto& functions = owners_.Functions();
    // Each verdict reads its function's entry, which lies anywhere in the
    // symbol table: 200,000 were a cache miss each on one thread. So shares
    // of them are made on several, each in its place, counted first; kept
    // to the run's end, they are made to size.
    constexpr std::size_t FunctionsWorthAThread = 8192;
    const std::size_t threads = ThreadsWorth(judged_.size(), FunctionsWorthAThread);
    const auto inBlock = [](const Judgement& judged) { return judged.InBlock; };
    std::vector<std::size_t> firsts(threads + 1, 0);
    InShares(judged_.size(), threads, [&](std::size_t share, std::size_t first, std::size_t end) {
        firsts[share + 1] = static_cast<std::size_t>(
            std::count_if(judged_.begin() + static_cast<std::ptrdiff_t>(first),
                          judged_.begin() + static_cast<std::ptrdiff_t>(end), inBlock));
    });
    std::partial_sum(firsts.begin(), firsts.end(), firsts.begin());
    if (verdicts_)
        report_.Functions.resize(firsts.back());
    std::vector<std::vector<std::string_view>> failingInShare(threads);
    InShares(judged_.size(), threads, [&](std::size_t share, std::size_t first, std::size_t end) {
        std::size_t at = firsts[share];
        for (std::size_t i = first; i < end; ++i) {
            auto& judged = judged_[i];
            if (!judged.InBlock)
                continue;
            // Without verdicts only those that cannot run are named.
            if (!verdicts_) {
                if (!judged.Reasons.empty())
                    failingInShare[share].push_back(functions[i].Entry->Name);
                continue;
            }
            const FunctionEntry& entry = *functions[i].Entry;
            FunctionVerdict& verdict = report_.Functions[at++];
            verdict = {.Name = entry.Name,
                       .Address = entry.Address,
                       .Size = entry.Size,
                       .Runs = judged.Reasons.empty(),
                       .Listed = functions[i].Listed,
                       .Reasons = std::move(judged.Reasons)};
            if (judged.Through != CodeOwners::None)
                verdict.Through = functions[judged.Through].Entry->Name;
            if (const Block* block = blockOf_[i])
                verdict.Block = block->Name;
            if (!verdict.Runs)
                failingInShare[share].push_back(verdict.Name);
        }
    });
    std::vector<std::string> failing;
    for (const auto& names : failingInShare)
        failing.insert(failing.end(), names.begin(), names.end());
    const std::size_t all = firsts.back();
    if (all == 0)
        return;
    const std::string where = !join_ ? "where the block is loaded"
                              : all == 1 ? "where its block is loaded"
                                         : "where their blocks are loaded";
    if (failing.empty()) {
        report_.AllRun = (all == 1 ? std::string("the one function") : "all " + std::to_string(all) + " functions") +
                         " can run " + where;
        return;
    }
    std::string names;
    for (const auto& name : failing)
        names += (names.empty() ? "" : ", ") + name;
    Diagnostic summary{DiagnosticKind::Summary, std::to_string(failing.size()) + " of " + std::to_string(all) +
                                              (all == 1 ? " function" : " functions") + " cannot run " + where +
                                              ": " + names};
    summary.Functions = std::move(failing);
    report_.Problems.push_back(std::move(summary));
}

// The order the findings are judged in: by function, then address.
bool ByFunction(const Finding& a, const Finding& b)
{
    const auto key = [](const Finding& f) {
        return std::pair{f.Function == CodeOwners::None ? -1 : std::int64_t{f.Function}, f.Address.Value()};
    };
    return key(a) < key(b);
}

PlacementReport Judge::Give(bool makeLines)
{
    // The findings come in address order; a later stage that added some
    // may have left them out of it.
    std::vector<Finding> sorted;
    const std::vector<Finding>* findings = &found_.Findings;
    if (!std::is_sorted(found_.Findings.begin(), found_.Findings.end(), ByFunction)) {
        sorted = found_.Findings;
        std::stable_sort(sorted.begin(), sorted.end(), ByFunction);
        findings = &sorted;
    }
    MarkCodeInBlocks(*findings);
    FindReachedSections(*findings);
    JudgeWords(*findings);
    for (const auto& other : found_.Other)
        report_.Problems.push_back(other);
    JudgeBlockNames();
    Propagate();
    NameThoseThatFailThrough();
    Summarise();
    if (makeLines) {
        MakeWordLines();
    } else {
        // The lines made later need neither; for 200,000 functions they
        // were megabytes held while the text is written.
        judged_ = {};
        blockOf_ = {};
    }
    return std::move(report_);
}

// The word lines as the findings they name, which it keeps, sorted in their
// place rather than copied.
class FindingLines final : public WordLines {
public:
    FindingLines(PlacementFindings findings, const ElfScanResult& scan, const BlockPlan& plan, ConversionMode mode,
                 VerdictList verdicts)
        : found_(std::move(findings)), judge_(found_, scan, plan, mode, verdicts)
    {
        // Kept while the lines are written, so without the room their growing left.
        found_.Findings.shrink_to_fit();
        std::stable_sort(found_.Findings.begin(), found_.Findings.end(), ByFunction);
    }

    PlacementReport Give()
    {
        PlacementReport report = judge_.Give(false);
        shares_ = judge_.TakeLines();
        for (const auto& share : shares_)
            ends_.push_back((ends_.empty() ? 0 : ends_.back()) + share.size());
        return report;
    }
    std::size_t Count() const override { return ends_.empty() ? 0 : ends_.back(); }
    Diagnostic Make(std::size_t index) const override
    {
        const std::size_t share = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), index) -
                                                           ends_.begin());
        const std::size_t first = share == 0 ? 0 : ends_[share - 1];
        return judge_.MakeLine(shares_[share][index - first]);
    }

private:
    PlacementFindings found_;
    Judge judge_;
    // The lines as the threads that judged them left them, not copied into one.
    std::vector<std::vector<LineToMake>> shares_;
    std::vector<std::size_t> ends_; // where each share's lines end, counted over all
};

// A phrase of a plan's diagnostic, and what it is.

} // namespace

PlacementReport JudgePlacement(const PlacementFindings& findings, const ElfScanResult& scan, const BlockPlan& plan,
                               ConversionMode mode)
{
    return Judge(findings, scan, plan, mode).Give();
}

PlacementReport JudgePlacementAsWritten(PlacementFindings findings, const ElfScanResult& scan, const BlockPlan& plan,
                                        ConversionMode mode, VerdictList verdicts)
{
    auto lines = std::make_shared<FindingLines>(std::move(findings), scan, plan, mode, verdicts);
    PlacementReport report = lines->Give();
    report.Lines = std::move(lines);
    return report;
}


} // namespace divevavavozo
