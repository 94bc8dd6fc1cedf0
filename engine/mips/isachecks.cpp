#include "engine/mips/isachecks.h"

#include "engine/elf/elfformat.h"
#include "engine/common/word.h"
#include "engine/mips/codeowners.h"
#include "engine/mips/opcodes.h"
#include "engine/mips/placementchecks.h"

#include <algorithm>
#include <vector>

namespace divevavavozo {

namespace {

constexpr std::uint32_t Cop1 = 0x11;
constexpr std::uint32_t Cop1x = 0x13;
constexpr std::uint32_t Jalx = 0x1D;
constexpr std::uint32_t Lwc1 = 0x31;
constexpr std::uint32_t Ldc1 = 0x35;
constexpr std::uint32_t Swc1 = 0x39;
constexpr std::uint32_t Sdc1 = 0x3D;

// MOVF and MOVT are left out: they test a condition that only a COP1
// compare sets, which is named already.
bool UsesFpu(std::uint32_t word)
{
    switch (mips::Opcode(word)) {
    case Cop1:
    case Cop1x:
    case Lwc1:
    case Ldc1:
    case Swc1:
    case Sdc1:
        return true;
    default:
        return false;
    }
}

// The instruction set of a function's code, from its symbol.
std::optional<FindingKind> CompressedKind(const FunctionEntry& function)
{
    if ((function.Other & elf::STO_MIPS16) == elf::STO_MIPS16)
        return FindingKind::Mips16Code;
    if ((function.Other & elf::STO_MIPS_ISA) == elf::STO_MICROMIPS)
        return FindingKind::MicroMipsCode;
    return std::nullopt;
}

struct Level {
    const char* Name;
    const char* Why; // what keeps a MIPS32r2 core from it
};

std::optional<Level> LevelOf(std::uint32_t arch)
{
    constexpr const char* Wide = "a 64-bit level";
    switch (arch) {
    case elf::E_MIPS_ARCH_3:
        return Level{"MIPS III", Wide};
    case elf::E_MIPS_ARCH_4:
        return Level{"MIPS IV", Wide};
    case elf::E_MIPS_ARCH_5:
        return Level{"MIPS V", Wide};
    case elf::E_MIPS_ARCH_64:
        return Level{"MIPS64", Wide};
    case elf::E_MIPS_ARCH_64R2:
        return Level{"MIPS64r2", Wide};
    case elf::E_MIPS_ARCH_32R6:
        return Level{"MIPS32r6", "whose instructions are encoded otherwise"};
    case elf::E_MIPS_ARCH_64R6:
        return Level{"MIPS64r6", Wide};
    default:
        return std::nullopt; // MIPS I, II, 32 and 32r2 are all MIPS32r2's own
    }
}

class IsaFinder {
public:
    IsaFinder(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
              const BlockPlan& plan)
        : found_(found), source_(source), scan_(scan), plan_(plan), owners_(found.Owners),
          kinds_(owners_.Functions().size())
    {
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            kinds_[i] = CompressedKind(*owners_.Functions()[i].Entry);
    }

    bool AnyCompressed() const
    {
        return std::any_of(kinds_.begin(), kinds_.end(), [](const auto& kind) { return kind.has_value(); });
    }
    void ReplaceCompressed();
    void CheckWords(bool fpu);

private:
    void CheckWord(std::uint64_t index, std::uint32_t value, bool fpu, bool compressed);
    bool Compressed(std::uint32_t function) const
    {
        return function != CodeOwners::None && kinds_[function].has_value();
    }
    // The scan found every word of .text whole inside the file.
    std::uint32_t ReadWordAt(std::uint64_t index) const
    {
        return LoadLittleEndian(source_.data() + scan_.FileOffsetOf(index));
    }

    PlacementFindings& found_;
    std::span<const std::uint8_t> source_;
    const ElfScanResult& scan_;
    const BlockPlan& plan_;
    const CodeOwners& owners_;
    std::vector<std::optional<FindingKind>> kinds_; // by function: MIPS16e, microMIPS, or MIPS32
    // The function of the last FPU finding kept, how many it has, and where it is.
    std::uint32_t fpuOwner_ = CodeOwners::None - 1;
    std::uint64_t fpuKept_ = 0;
    std::size_t fpuLast_ = 0;
};

// What the MIPS32 checks read into compressed code is noise; one finding
// at each such function's entry says what it is.
void IsaFinder::ReplaceCompressed()
{
    auto& findings = found_.Findings;
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&](const Finding& finding) { return Compressed(finding.Function); }),
                   findings.end());
    auto& calls = found_.Calls;
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const CallEdge& call) { return Compressed(call.Caller); }),
                calls.end());
    const auto& functions = owners_.Functions();
    for (std::uint32_t i = 0; i < functions.size(); ++i) {
        const auto word = scan_.WordStartingAt(functions[i].Entry->Address);
        if (!kinds_[i] || !word || !plan_.BlockHolding(*word))
            continue;
        findings.push_back({*kinds_[i], false, i, functions[i].Entry->Address, Word(ReadWordAt(*word)), Word(),
                            CodeOwners::None, 0});
    }
}

void IsaFinder::CheckWords(bool fpu)
{
    const bool compressed = AnyCompressed();
    // By opcode, the words worth a closer look; the opcode lies in the top
    // bits of a word's last byte, so most words cost one look at one byte.
    std::uint64_t wanted = 0;
    for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
        if ((!fpu && UsesFpu(opcode << 26)) || (compressed && opcode == Jalx))
            wanted |= std::uint64_t{1} << opcode;
    }
    for (const auto& block : plan_.Blocks) {
        const auto code = scan_.BytesOf(source_, block.Words);
        for (std::size_t i = 0; i < code.size() / 4; ++i) {
            if ((wanted >> (code[4 * i + 3] >> 2) & 1) != 0)
                CheckWord(block.Words.First + i, LoadLittleEndian(code.data() + 4 * i), fpu, compressed);
        }
    }
}

void IsaFinder::CheckWord(std::uint64_t index, std::uint32_t value, bool fpu, bool compressed)
{
    const bool fpuWord = !fpu && UsesFpu(value);
    const bool jalx = compressed && mips::Opcode(value) == Jalx;
    if (!fpuWord && !jalx)
        return;
    const Word at = scan_.AddressOf(index);
    const std::uint32_t owner = owners_.OwnerOf(at);
    if (Compressed(owner))
        return;
    if (fpuWord) {
        // Past the few words a function's lines name, the rest are counted on
        // the last: random words hold millions of them.
        if (owner == fpuOwner_ && fpuKept_ >= NamedPerKind) {
            ++found_.Findings[fpuLast_].Repeats;
            return;
        }
        fpuKept_ = owner == fpuOwner_ ? fpuKept_ + 1 : 1;
        fpuOwner_ = owner;
        fpuLast_ = found_.Findings.size();
        found_.Findings.push_back(
            {FindingKind::FpuInstruction, false, owner, at, Word(value), Word(), CodeOwners::None, 0});
        return;
    }
    // The JALX stays absolute, and the callee cannot run either way.
    const Word target(((at.Value() + 4) & 0xF0000000u) | (value & 0x03FFFFFFu) << 2);
    const std::uint32_t callee = owners_.StartingAt(target);
    if (owner != CodeOwners::None && Compressed(callee))
        found_.Calls.push_back({owner, callee, false});
}

} // namespace

std::optional<Diagnostic> IsaLevelRefusal(const ElfScanResult& scan, std::string_view sourceName)
{
    const auto level = LevelOf(scan.Flags & elf::EF_MIPS_ARCH);
    if (!level)
        return std::nullopt;
    Diagnostic refusal{DiagnosticKind::IsaLevel, std::string("the object is built for ") + level->Name +
                                                     " (its e_flags say so), " + level->Why +
                                                     ": a MIPS32r2 part cannot run it; nothing was written"};
    refusal.File = std::string(sourceName);
    return refusal;
}

void AddIsaFindings(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
                    const BlockPlan& plan, const PartFeatures& part)
{
    IsaFinder finder(found, source, scan, plan);
    const bool compressed = finder.AnyCompressed();
    if (compressed)
        finder.ReplaceCompressed();
    if (compressed || !part.Fpu)
        finder.CheckWords(part.Fpu);
}

} // namespace divevavavozo
