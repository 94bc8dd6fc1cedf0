#include "engine/mips/placementchecks.h"

#include "engine/elf/sourcereader.h"
#include "engine/common/limitedwarnings.h"
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/codeowners.h"
#include "engine/mips/jumprewrite.h"
#include "engine/mips/opcodes.h"
#include "engine/mips/sectionpages.h"
#include "engine/mips/wordfilter.h"

#include <algorithm>
#include <array>

namespace divevavavozo {

namespace {

enum class WordKind : std::uint8_t { Plain, Jump, Call, Lui, GpBase };

// By opcode: the loads, stores and ADDIU whose base register may be $gp.
constexpr auto KindByOpcode = [] {
    std::array<WordKind, 64> kinds{};
    kinds[mips::J] = WordKind::Jump;
    kinds[mips::JAL] = WordKind::Call;
    kinds[mips::LUI] = WordKind::Lui;
    for (const int opcode : {0x09, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2E, 0x30,
                             0x31, 0x38, 0x39})
        kinds[opcode] = WordKind::GpBase;
    return kinds;
}();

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

class PlacementChecker {
public:
    PlacementChecker(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                     ConversionMode mode, Diagnostics& warnings)
        : source_(source), reader_(source), scan_(scan), plan_(plan), join_(mode != ConversionMode::Merge), owners_(scan),
          pages_(scan.Sections), farCalls_(warnings, "calls too far for a relative branch"),
          absoluteJumps_(warnings, "jumps and calls that stay absolute"),
          outOfText_(warnings, "calls out of .text"),
          betweenBlocks_(warnings, "calls and jumps between blocks"),
          sectionAddresses_(warnings, "addresses of the object's sections"),
          globalPointer_(warnings, "uses of $gp"), warnings_(warnings)
    {
    }

    void CheckBlocks();
    void CheckBlockNames();
    void CheckMainTails();
    void Summarise();

private:
    void CheckWord(Word word, Word at, const Block& block);
    void CheckCall(Word word, Word at, const Block& block);
    void CheckAbsoluteCall(Word word, Word at);
    void CheckJump(Word word, Word at, const Block& block);
    void CheckTargetBlock(std::string_view verb, Word word, Word at, Word target, const Block& block);
    void CheckLui(Word word, Word at);
    std::uint64_t WordIndex(Word address) const { return (address.Value() - scan_.TextAddress.Value()) / 4; }

    std::span<const std::uint8_t> source_;
    SourceReader reader_;
    const ElfScanResult& scan_;
    const BlockPlan& plan_;
    bool join_;
    CodeOwners owners_;
    SectionPages pages_;
    LimitedWarnings farCalls_;
    LimitedWarnings absoluteJumps_;
    LimitedWarnings outOfText_;
    LimitedWarnings betweenBlocks_;
    LimitedWarnings sectionAddresses_;
    LimitedWarnings globalPointer_;
    Diagnostics& warnings_;
};

void PlacementChecker::CheckBlocks()
{
    const TextSectionInfo& text = scan_;
    // Words wholly inside the file; a last word that runs past its end reads
    // the missing bytes as zeros.
    const std::int64_t bytesFrom = static_cast<std::int64_t>(source_.size()) - text.TextOffset;
    const auto inFile = static_cast<std::uint64_t>(std::max<std::int64_t>(bytesFrom, 0) / 4);
    for (const auto& block : plan_.Blocks) {
        const std::uint64_t whole = std::clamp(inFile, block.Words.First, block.Words.End);
        const auto look = [&](std::uint64_t word, std::uint32_t value) {
            CheckWord(Word(value), text.AddressOf(word), block);
        };
        if (whole > block.Words.First)
            ForWordsToLookAt(source_.data() + text.TextOffset + 4 * block.Words.First, whole - block.Words.First,
                             pages_.Span(),
                             [&](std::size_t i, std::uint32_t value) { look(block.Words.First + i, value); });
        for (std::uint64_t word = whole; word < block.Words.End; ++word) {
            reader_.Seek(text.FileOffsetOf(word));
            look(word, reader_.ReadU32());
        }
    }
}

void PlacementChecker::CheckWord(Word word, Word at, const Block& block)
{
    switch (KindByOpcode[mips::Opcode(word.Value())]) {
    case WordKind::Call:
        if (IsCallWord(word))
            CheckCall(word, at, block);
        else
            CheckAbsoluteCall(word, at);
        break;
    case WordKind::Jump:
        CheckJump(word, at, block);
        break;
    case WordKind::Lui:
        CheckLui(word, at);
        break;
    case WordKind::GpBase:
        if (mips::BaseRegister(word.Value()) == mips::GlobalPointer)
            globalPointer_.Add([&] {
                return owners_.Owner(at) + " reaches memory through $gp (" + WordAt(word, at) +
                       "): $gp is not this code's on the device; build with -G0";
            });
        break;
    case WordKind::Plain:
        break;
    }
}

void PlacementChecker::CheckCall(Word word, Word at, const Block& block)
{
    const Word target = CallTarget(word, scan_.TextAddress);
    if (!RelativeCallFits(at, target)) {
        farCalls_.Add([&] {
            return "the call at " + HexText(at) + " to " + HexText(target) +
                   " is too far for a relative branch; the rewritten word branches elsewhere";
        });
    }
    if (!scan_.Holds(target)) {
        outOfText_.Add([&] {
            return owners_.Owner(at) + " calls " + owners_.Target(target) + " (" + WordAt(word, at) +
                   "), which lies outside .text: the relative branch that replaces the call lands outside the block";
        });
        return;
    }
    CheckTargetBlock("calls", word, at, target, block);
}

// A JAL out of the 1 MiB region whose calls are rewritten keeps its absolute
// target.
void PlacementChecker::CheckAbsoluteCall(Word word, Word at)
{
    const Word target = JumpTarget(word, at);
    absoluteJumps_.Add([&] {
        return owners_.Owner(at) + " calls " + owners_.Target(target) + " (" + WordAt(word, at) +
               "), which stays an absolute call: " +
               (scan_.Holds(target)
                    ? std::string("only calls into the 1 MiB of .text's start (words 0F4xxxxx) are made relative")
                    : std::string("its target lies outside .text, and the call reaches it only while the block runs "
                                  "in the same 256 MiB region"));
    });
}

void PlacementChecker::CheckJump(Word word, Word at, const Block& block)
{
    const Word target = JumpTarget(word, at);
    if (!RewrittenJump(word, at, scan_)) {
        absoluteJumps_.Add([&] {
            const char* why = scan_.Holds(target)
                                  ? "its target is too far for a relative branch, so loaded elsewhere the jump still "
                                    "lands at the link address"
                                  : "its target lies outside .text, and the jump reaches it only while the block runs "
                                    "in the same 256 MiB region";
            return owners_.Owner(at) + " jumps to " + owners_.Target(target) + " (" + WordAt(word, at) +
                   "), which stays an absolute jump: " + why;
        });
        return;
    }
    CheckTargetBlock("jumps to", word, at, target, block);
}

// In Join each block is loaded on its own, so a branch into another block
// lands wherever that block happens not to be.
void PlacementChecker::CheckTargetBlock(std::string_view verb, Word word, Word at, Word target,
                                        const Block& block)
{
    if (!join_)
        return;
    const bool inText = scan_.Holds(target);
    if (inText && WordIndex(target) >= block.Words.First && WordIndex(target) < block.Words.End)
        return;
    betweenBlocks_.Add([&] {
        // Which block the target lies in is looked up only for the warnings named.
        const bool inABlock = inText && plan_.BlockHolding(WordIndex(target));
        const std::string where = inABlock ? "in another block" : "outside every block";
        return owners_.Owner(at) + " " + std::string(verb) + " " + owners_.Target(target) + " " + where + " (" +
               WordAt(word, at) + "): calls and jumps between blocks only work in Merge";
    });
}

void PlacementChecker::CheckLui(Word word, Word at)
{
    // A LUI that a relocation names is the rewrite stage's to carry, and
    // its notes speak of those it could not. One that none names (a stub
    // the linker made, say) is judged by its page.
    const auto& relocations = scan_.Relocations;
    if (relocations.Present && relocations.BuildsSectionAddress(WordIndex(at)))
        return;
    const std::uint32_t page = word.Value() & 0xFFFF;
    if (!pages_.Occupied(page))
        return;
    sectionAddresses_.Add([&] {
        const std::string names = pages_.Names(page);
        return owners_.Owner(at) + " builds an address in " + HexText(Word(page << 16)) + " to " +
               HexText(Word((page << 16) | 0xFFFF)) + ", where " + names +
               (names.find(',') == std::string::npos ? " lies" : " lie") + " (" + WordAt(word, at) +
               "): what lies there does not travel with the block, and the address does not move with it" +
               (relocations.Present ? "; no relocation says what it builds"
                                    : "; link with -Wl,-q so that read-only data can travel");
    });
}

void PlacementChecker::CheckMainTails()
{
    const TextSectionInfo& text = scan_;
    for (const auto& tail : plan_.MainTails) {
        reader_.Seek(text.FileOffsetOf(tail.First));
        std::uint64_t nonZero = 0;
        for (std::uint64_t word = tail.First; word < tail.End; ++word)
            nonZero += reader_.ReadU32() != 0;
        if (nonZero == 0)
            continue;
        const Word from = text.AddressOf(tail.First);
        warnings_.push_back({Severity::Warning, "the " + std::to_string(tail.End - tail.First) + " words from " +
                                                    HexText(from) + ", past the end of main that its st_size gives, "
                                                    "are not all zero but no symbol says whose they are; they were "
                                                    "left out with main, and code that calls them will fail"});
    }
}

void PlacementChecker::CheckBlockNames()
{
    for (const auto& block : plan_.Blocks) {
        if (!IsBasicName(block.Name))
            warnings_.push_back({Severity::Warning, "the block name \"" + block.Name +
                                                        "\" is not a BASIC name (a letter, then letters, digits "
                                                        "or _): the interpreter refuses the block"});
    }
}

void PlacementChecker::Summarise()
{
    for (const auto* kind :
         {&farCalls_, &absoluteJumps_, &outOfText_, &betweenBlocks_, &sectionAddresses_, &globalPointer_})
        kind->Summarise();
}

} // namespace

Diagnostics CheckPlacement(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                           ConversionMode mode)
{
    Diagnostics warnings;
    PlacementChecker checker(source, scan, plan, mode, warnings);
    checker.CheckBlocks();
    checker.CheckMainTails();
    checker.CheckBlockNames();
    checker.Summarise();
    return warnings;
}

} // namespace divevavavozo
