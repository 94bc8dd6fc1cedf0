#include "engine/mips/placementchecks.h"

#include "engine/mips/addressuse.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/encoding.h"
#include "engine/mips/opcodes.h"
#include "engine/mips/sectionpages.h"
#include "engine/mips/wordfilter.h"

#include <algorithm>
#include <array>

namespace divevavavozo {

namespace {

enum class WordKind : std::uint8_t { Plain, Jump, Call, Lui, GpBase, Special };


// By opcode: the loads, stores and ADDIU whose base register may be $gp.
constexpr auto KindByOpcode = [] {
    std::array<WordKind, 64> kinds{};
    kinds[0] = WordKind::Special;
    kinds[mips::J] = WordKind::Jump;
    kinds[mips::JAL] = WordKind::Call;
    kinds[mips::LUI] = WordKind::Lui;
    for (const int opcode : {0x09, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2E, 0x30,
                             0x31, 0x38, 0x39})
        kinds[opcode] = WordKind::GpBase;
    return kinds;
}();

constexpr std::uint32_t Rt(std::uint32_t word)
{
    return (word >> 16) & 31;
}

constexpr std::uint32_t Rd(std::uint32_t word)
{
    return (word >> 11) & 31;
}

class PlacementFinder {
public:
    PlacementFinder(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                    ConversionMode mode, PlacementFindings& found)
        : source_(source), reader_(source), scan_(scan), plan_(plan), join_(mode != ConversionMode::Merge),
          owners_(found.Owners), pages_(scan.Sections), found_(found)
    {
    }

    void CheckBlocks();
    void CheckMainTails();

private:
    void CheckWord(Word word, Word at, const Block& block);
    void CheckCall(Word word, Word at, const Block& block);
    void CheckJump(Word word, Word at, const Block& block);
    void CheckTargetBlock(FindingKind kind, Word word, Word at, Word target, const Block& block);
    void CheckLui(Word word, Word at, const Block& block);
    bool IsCallStub(Word word, Word at, const Block& block);
    std::uint32_t ReadWordAt(std::uint64_t index);
    void Find(FindingKind kind, Word word, Word at, Word target)
    {
        const bool jumps = kind != FindingKind::SectionAddress && kind != FindingKind::GlobalPointer &&
                           kind != FindingKind::GlobalPointerSetup && kind != FindingKind::AddressLeft;
        const std::uint32_t owner = OwnerOf(at);
        const std::uint32_t callee = jumps ? TargetOwner(target) : CodeOwners::None;
        auto& findings = found_.Findings;
        if (callee != CodeOwners::None && owner != CodeOwners::None) {
            // Code full of calls between blocks calls few functions many
            // times: past the words named, a callee met before is counted.
            Kept& kept = kept_[static_cast<std::size_t>(kind)];
            if (kept.Owner != owner)
                kept = {owner, 0, 0};
            const std::uint64_t stamp = std::uint64_t{owner} << 4 | static_cast<std::uint64_t>(kind);
            if (kept.Count >= NamedPerKind && stamps_[callee] == stamp) {
                ++findings[kept.Last].Repeats;
                return;
            }
            stamps_[callee] = stamp;
            ++kept.Count;
            kept.Last = findings.size();
        }
        findings.push_back({kind, false, owner, at, word, target, callee, 0});
    }
    // The words come in address order, so the owner moves only forward,
    // past each function once in all.
    std::uint32_t OwnerOf(Word at)
    {
        const auto& functions = owners_.Functions();
        if (owner_ == CodeOwners::None || at.Value() < functions[owner_].Start)
            return owner_ = owners_.OwnerOf(at);
        while (owner_ + 1 < functions.size() && functions[owner_ + 1].Start <= at.Value())
            ++owner_;
        return owner_;
    }
    // A function calls a few callees many times: they are kept at hand.
    std::uint32_t TargetOwner(Word target)
    {
        auto& cached = targets_[(target.Value() >> 2) % targets_.size()];
        if (cached.first != target.Value() || cached.second == Unknown) {
            cached.first = target.Value();
            cached.second = owners_.OwnerNear(target, owner_);
        }
        return cached.second;
    }
    void Edge(Word at, Word target, bool jump);
    bool InBlock(Word address, const Block& block) const
    {
        if (!scan_.Holds(address))
            return false;
        const std::uint64_t index = WordIndex(address);
        return index >= block.Words.First && index < block.Words.End;
    }
    std::uint64_t WordIndex(Word address) const { return (address.Value() - scan_.TextAddress.Value()) / 4; }

    std::span<const std::uint8_t> source_;
    SourceReader reader_;
    const ElfScanResult& scan_;
    const BlockPlan& plan_;
    bool join_;
    const CodeOwners& owners_;
    SectionPages pages_;
    PlacementFindings& found_;
    std::uint32_t owner_ = CodeOwners::None;
    // By kind: the findings kept of the current function, and by callee the
    // function and kind that last called it.
    struct Kept {
        std::uint32_t Owner = CodeOwners::None;
        std::uint64_t Count = 0;
        std::size_t Last = 0;
    };
    std::array<Kept, FindingKinds> kept_{};
    std::vector<std::uint64_t> stamps_ = std::vector<std::uint64_t>(owners_.Functions().size(), ~std::uint64_t{0});
    static constexpr std::uint32_t Unknown = CodeOwners::None - 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> targets_ =
        std::vector<std::pair<std::uint32_t, std::uint32_t>>(1024, {0, Unknown}); // target, its owner
};

void PlacementFinder::CheckBlocks()
{
    for (const auto& block : plan_.Blocks) {
        const auto code = scan_.BytesOf(source_, block.Words);
        ForWordsToLookAt(code.data(), code.size() / 4, pages_.Span(), [&](std::size_t i, std::uint32_t value) {
            CheckWord(Word(value), scan_.AddressOf(block.Words.First + i), block);
        });
    }
}

std::uint32_t PlacementFinder::ReadWordAt(std::uint64_t index)
{
    reader_.Seek(scan_.FileOffsetOf(index));
    return reader_.ReadU32();
}

void PlacementFinder::CheckWord(Word word, Word at, const Block& block)
{
    const std::uint32_t value = word.Value();
    switch (KindByOpcode[mips::Opcode(value)]) {
    case WordKind::Call:
        if (IsCallWord(word))
            CheckCall(word, at, block);
        else
            Find(FindingKind::AbsoluteCall, word, at, JumpTarget(word, at));
        break;
    case WordKind::Jump:
        CheckJump(word, at, block);
        break;
    case WordKind::Lui:
        CheckLui(word, at, block);
        break;
    case WordKind::GpBase:
        if (mips::BaseRegister(value) != mips::GlobalPointer)
            break;
        // addiu gp, gp, %lo(_gp_disp): the prologue of -mabicalls code.
        Find(mips::Opcode(value) == mips::ADDIU && Rt(value) == mips::GlobalPointer ? FindingKind::GlobalPointerSetup
                                                                               : FindingKind::GlobalPointer,
             word, at, Word());
        break;
    case WordKind::Special:
        // addu gp, gp, t9: the end of that prologue.
        if (mips::BaseRegister(value) == mips::GlobalPointer && Rd(value) == mips::GlobalPointer &&
            (value & 0x3F) == mips::ADDU)
            Find(FindingKind::GlobalPointerSetup, word, at, Word());
        break;
    case WordKind::Plain:
        break;
    }
}

void PlacementFinder::CheckCall(Word word, Word at, const Block& block)
{
    const Word target = CallTarget(word, scan_.TextAddress);
    if (!RelativeCallFits(at, target))
        Find(FindingKind::FarCall, word, at, target);
    if (!scan_.Holds(target)) {
        Find(FindingKind::CallOutOfText, word, at, target);
        return;
    }
    CheckTargetBlock(FindingKind::CallBetweenBlocks, word, at, target, block);
}

void PlacementFinder::CheckJump(Word word, Word at, const Block& block)
{
    const Word target = JumpTarget(word, at);
    if (!RewrittenJump(word, at, scan_)) {
        Find(FindingKind::AbsoluteJump, word, at, target);
        return;
    }
    CheckTargetBlock(FindingKind::JumpBetweenBlocks, word, at, target, block);
}

// In Join each block is loaded on its own, so a branch into another block
// lands wherever that block happens not to be. One inside the block runs
// as far as its target does.
void PlacementFinder::CheckTargetBlock(FindingKind kind, Word word, Word at, Word target, const Block& block)
{
    if (join_ && !InBlock(target, block)) {
        Find(kind, word, at, target);
        return;
    }
    Edge(at, target, kind == FindingKind::JumpBetweenBlocks);
}

void PlacementFinder::Edge(Word at, Word target, bool jump)
{
    const std::uint32_t caller = OwnerOf(at);
    const std::uint32_t callee = TargetOwner(target);
    if (caller == CodeOwners::None || callee == CodeOwners::None || caller == callee)
        return;
    auto& calls = found_.Calls;
    // Many calls of one callee come in a row; one edge says it.
    if (!calls.empty() && calls.back().Caller == caller && calls.back().Callee == callee)
        return;
    calls.push_back({caller, callee, jump});
}

void PlacementFinder::CheckLui(Word word, Word at, const Block& block)
{
    // A LUI that a relocation names is the rewrite stage's to carry, and
    // what it could not carry comes from there. One that none names (a stub
    // the linker made, say) is judged by its reach.
    const auto& relocations = scan_.Relocations;
    if (relocations.Present && relocations.BuildsSectionAddress(WordIndex(at)))
        return;
    const std::uint32_t upper = word.Value() & 0xFFFF;
    if (!pages_.Occupied(upper) || IsCallStub(word, at, block))
        return;
    Find(FindingKind::SectionAddress, word, at, Word(upper << 16));
}

// lui t9, %hi(f); addiu t9, t9, %lo(f) right before f: the stub that the
// linker puts before a function of -mabicalls code (libgcc's) that code
// without it calls. $t9 gets f's link address, which f never uses unless it
// sets up $gp (which is warned of there), and the stub falls into f: it
// runs where f does.
bool PlacementFinder::IsCallStub(Word word, Word at, const Block& block)
{
    if (Rt(word.Value()) != mips::T9)
        return false;
    const Word next(at.Value() + 4);
    const Word callee(at.Value() + 8);
    if (!InBlock(next, block) || !InBlock(callee, block))
        return false;
    const std::uint32_t addiu = ReadWordAt(WordIndex(next));
    if (mips::Opcode(addiu) != mips::ADDIU || mips::BaseRegister(addiu) != mips::T9 || Rt(addiu) != mips::T9)
        return false;
    const std::uint32_t built = (word.Value() << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(addiu));
    if (built != callee.Value())
        return false;
    Edge(at, callee, true);
    return true;
}

void PlacementFinder::CheckMainTails()
{
    const TextSectionInfo& text = scan_;
    for (const auto& tail : plan_.MainTails) {
        std::uint64_t nonZero = 0;
        for (std::uint64_t word = tail.First; word < tail.End; ++word)
            nonZero += ReadWordAt(word) != 0;
        if (nonZero == 0)
            continue;
        const Word from = text.AddressOf(tail.First);
        Diagnostic lost{DiagnosticKind::LostAfterMain,
                        "the " + std::to_string(tail.End - tail.First) + " words from " + HexText(from) +
                            ", past the end of main that its st_size gives, are not all zero but no symbol says "
                            "whose they are; they were left out with main, and code that calls them will fail"};
        lost.Address = from;
        found_.Other.push_back(std::move(lost));
    }
}

} // namespace

namespace {

// What each LUI of data leads to in its function: the variable, and
// whether the code writes it.
void FollowAddresses(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan)
{
    const auto& functions = found.Owners.Functions();
    for (auto& finding : found.Findings) {
        if (finding.Kind != FindingKind::AddressLeft && (finding.Kind != FindingKind::SectionAddress || finding.Exact))
            continue;
        const std::uint64_t lui = (finding.Address.Value() - scan.TextAddress.Value()) / 4;
        const std::uint32_t next = finding.Function == CodeOwners::None ? 0 : finding.Function + 1;
        const std::uint64_t end = next < functions.size()
                                      ? (functions[next].Start - scan.TextAddress.Value()) / 4
                                      : scan.Words();
        const AddressUse use = FollowLui(source, scan, lui, std::max(end, lui + 1));
        finding.ReachedKnown = use.Address.has_value();
        finding.Reached = use.Address.value_or(0);
        finding.Stores = use.Stores;
    }
}

} // namespace

PlacementFindings FindPlacementProblems(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                        const BlockPlan& plan, ConversionMode mode, std::span<const BlockWords> words,
                                        const PartFeatures& part)
{
    PlacementFindings found;
    found.Owners = CodeOwners(scan);
    // Room for one finding in sixteen words, so that code full of calls
    // between blocks is not copied as the list grows; untouched, the room
    // costs no memory.
    found.Findings.reserve(std::min<std::uint64_t>(scan.Words() / 16, std::uint64_t{1} << 22));
    PlacementFinder finder(source, scan, plan, mode, found);
    finder.CheckBlocks();
    finder.CheckMainTails();
    AddIsaFindings(found, source, scan, plan, part);
    AddRewriteOutcome(found, source, scan, plan, words);
    FollowAddresses(found, source, scan);
    return found;
}

namespace {

// A call or jump into another block that the rewrite aimed at the copy its
// block carries runs as far as the copy does.
void TakeCarriedCalls(PlacementFindings& found, const ElfScanResult& scan, const BlockPlan& plan,
                      std::span<const BlockWords> words)
{
    auto& findings = found.Findings;
    std::size_t kept = 0;
    for (const auto& finding : findings) {
        const bool jump = finding.Kind == FindingKind::JumpBetweenBlocks;
        if (jump || finding.Kind == FindingKind::CallBetweenBlocks) {
            const std::uint64_t word = (finding.Address.Value() - scan.TextAddress.Value()) / 4;
            const Block* block = plan.BlockHolding(word);
            const BlockChanges* changes =
                block ? &words[static_cast<std::size_t>(block - plan.Blocks.data())].Changes() : nullptr;
            if (changes && std::binary_search(changes->Reaimed.begin(), changes->Reaimed.end(), word)) {
                if (finding.TargetFunction != finding.Function)
                    found.Calls.push_back({finding.Function, finding.TargetFunction, jump});
                continue;
            }
        }
        findings[kept++] = finding;
    }
    findings.resize(kept);
}

// The LUIs whose data the rewrite could not carry, each a finding of its
// function with the rewrite's reason.
void AddLeftLuis(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
                 std::span<const BlockWords> words)
{
    SourceReader reader(source);
    for (const auto& block : words) {
        for (const auto& note : block.Changes().Luis) {
            if (note.Travels || note.Word >= scan.Words())
                continue;
            const Word at = scan.AddressOf(note.Word);
            reader.Seek(scan.FileOffsetOf(note.Word));
            const auto index = static_cast<std::uint32_t>(found.Left.size());
            found.Left.push_back(note);
            found.Findings.push_back({FindingKind::AddressLeft, false, found.Owners.OwnerOf(at), at,
                                      Word(reader.ReadU32()), Word(index), CodeOwners::None, 0});
        }
    }
}

} // namespace

void AddRewriteOutcome(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
                       const BlockPlan& plan, std::span<const BlockWords> words)
{
    if (words.empty())
        return;
    TakeCarriedCalls(found, scan, plan, words);
    AddLeftLuis(found, source, scan, words);
}

PlacementReport CheckPlacement(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                               ConversionMode mode, std::span<const BlockWords> words, const PartFeatures& part)
{
    return JudgePlacement(FindPlacementProblems(source, scan, plan, mode, words, part), scan, plan, mode);
}

} // namespace divevavavozo
