/*
 * Works out which code a block must take along and where each piece lies in it. CloseBlock runs a
 * Closer, which starts from the block's outside targets, asks CodeUnits for the unit holding each
 * one, and lets BlockCode place that unit after what is already there. Each carried piece is then
 * searched for calls, jumps, branches, built function addresses and address tables, which may pull
 * in more pieces. Only when the set is complete are words aimed at the copies, because a target
 * may be placed after the word that reaches it.
 */
#include "engine/mips/closure.h"

#include "engine/elf/elfformat.h"
#include "engine/elf/sourcereader.h"
#include "engine/mips/callrewrite.h"
#include "engine/mips/datastretch.h"
#include "engine/mips/encoding.h"
#include "engine/mips/instructionuse.h"
#include "engine/mips/jumprewrite.h"

#include <algorithm>

namespace divevavavozo {

// Linear search, own words first and then the pieces in the order they were carried; when two
// pieces overlap in .text, the earlier copy is the one found.
std::optional<std::size_t> BlockCode::Locate(std::uint64_t word) const
{
    if (word >= own_.First && word < own_.End)
        return static_cast<std::size_t>(word - own_.First);
    for (const auto& carried : carried_) {
        if (word >= carried.Words.First && word < carried.Words.End)
            return carried.At + static_cast<std::size_t>(word - carried.Words.First);
    }
    return std::nullopt;
}

std::uint64_t BlockCode::TextWordOf(std::size_t word) const
{
    // Pieces are stored by rising `At`, so the first one from the back that starts at or before
    // the word holds it. With 10 own words and pieces at 10 and 15, block word 12 is the third
    // word of the first piece. The word must be below Size(), as nothing here checks it.
    for (auto carried = carried_.rbegin(); carried != carried_.rend(); ++carried) {
        if (word >= carried->At)
            return carried->Words.First + (word - carried->At);
    }
    return own_.First + word;
}

void BlockCode::Carry(std::string name, WordRange words)
{
    // The piece starts at the present size, so it must be recorded before `size_` grows.
    carried_.push_back({std::move(name), words, size_});
    size_ += static_cast<std::size_t>(words.End - words.First);
}

CodeUnits::CodeUnits(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeOwners& owners)
    : source_(source), scan_(scan), owners_(owners)
{
}

std::optional<std::pair<std::string, WordRange>> CodeUnits::Holding(std::uint64_t word) const
{
    const std::uint32_t owner = owners_.OwnerOf(scan_.AddressOf(word));
    if (owner == CodeOwners::None)
        return std::nullopt;
    const auto& functions = owners_.Functions();
    // One past the last function stands for the end of .text, so the last function's unit runs up
    // to there.
    const auto startOf = [&](std::size_t f) {
        return f < functions.size() ? (functions[f].Start - scan_.TextAddress.Value()) / 4 : scan_.Words();
    };
    std::size_t last = owner;
    // Goes on through several stubs in a row if each falls into the next. The unit starts at the
    // owner of `word`, so a word inside the final function gives a unit without the stubs before
    // it.
    while (last + 1 < functions.size() && FallsIntoNext(last))
        ++last;
    // Named after the function that the stubs before it fall into.
    return std::pair{functions[last].Entry->Name, WordRange{startOf(owner), startOf(last + 1)}};
}

// lui t9, %hi(f); addiu t9, t9, %lo(f) as its last words, f the next function.
bool CodeUnits::FallsIntoNext(std::size_t function) const
{
    // The caller makes sure that a next function exists. Two instructions take 8 bytes, so
    // anything shorter cannot end in the pair.
    const auto& functions = owners_.Functions();
    const std::uint32_t next = functions[function + 1].Start;
    if (next - functions[function].Start < 8)
        return false;
    SourceReader reader(source_);
    reader.Seek(scan_.FileOffsetOf((next - scan_.TextAddress.Value()) / 4 - 2));
    const std::uint32_t lui = reader.ReadU32();
    const std::uint32_t addiu = reader.ReadU32();
    // ADDIU sign-extends its low half, so the sum must too: for 0x9D008000 the LUI holds 0x9D01
    // and the low half 0x8000 takes 0x8000 off again. The shift drops the LUI's opcode half.
    return (lui & 0xFFFF0000u) == mips::LuiWord(mips::T9, 0) &&
           (addiu & 0xFFFF0000u) == mips::AddiuWord(mips::T9, 0) &&
           (lui << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(addiu & 0xFFFF)) == next;
}

namespace {

// The opcodes of relative branches (REGIMM, BEQ to BGTZ, their likely
// forms, and the coprocessors' branches), so that most words need no more
// look.
constexpr bool MayBranchRelative(std::uint32_t value)
{
    const std::uint32_t opcode = mips::Opcode(value);
    // This lets through words that are no branches, such as coprocessor moves; Reach asks UseOf
    // for the final word on those.
    return opcode == 0x01 || (opcode >= 0x04 && opcode <= 0x07) || (opcode >= 0x14 && opcode <= 0x17) ||
           (opcode >= 0x10 && opcode <= 0x12);
}

// Serves one block and one call of Close, which moves the result out. `wordsLeft_` refers to the
// caller's count, so what one block takes is gone for the next one closed with the same count.
class Closer {
public:
    Closer(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeUnits& units, WordRange own,
           std::size_t& wordsLeft)
        : source_(source), reader_(source), scan_(scan), units_(units), wordsLeft_(wordsLeft),
          closure_{BlockCode(own), {}, {}}
    {
    }

    Closure Close(std::span<const OutsideReach> outside);

private:
    void Need(std::uint64_t target);
    std::vector<std::uint32_t> Read(WordRange words);
    // What the word at `word` of .text reaches in .text, other than its own piece `piece`.
    std::optional<std::uint64_t> Reach(std::uint32_t value, std::uint64_t word, WordRange piece) const;
    void NeedAddresses(WordRange piece);
    void NeedTables(WordRange piece);
    // The word at block word `at` aimed at block word `to`, when a branch reaches.
    static std::optional<Word> Aimed(std::uint32_t value, std::size_t at, std::size_t to);

    // Declared before `reader_`, which is built from it: members are initialised in this order.
    std::span<const std::uint8_t> source_;
    SourceReader reader_;
    const ElfScanResult& scan_;
    const CodeUnits& units_;
    std::size_t& wordsLeft_;
    Closure closure_;
};

// Carries the whole unit around `target` unless the block already holds that word. That check is
// also what ends the search when functions call each other in a circle. A refused unit leaves no
// trace, so words aimed at it find no copy later and stay as they are. The limit counts own words
// too: with 100 own words, a first unit of 32,667 still fits and one of 32,668 does not.
void Closer::Need(std::uint64_t target)
{
    if (target >= scan_.Words() || closure_.Code.Locate(target))
        return;
    auto unit = units_.Holding(target);
    if (!unit)
        return;
    const auto words = static_cast<std::size_t>(unit->second.End - unit->second.First);
    // What is left is read only here, to refuse what would pass it: so a
    // closure made with more than is left, which took no more than is left,
    // is the one made with what is left, and blocks can be closed on threads.
    if (closure_.Code.Size() + words > BlockWordsLimit || words > wordsLeft_)
        return;
    wordsLeft_ -= words;
    closure_.Code.Carry(std::move(unit->first), unit->second);
}

std::vector<std::uint32_t> Closer::Read(WordRange words)
{
    std::vector<std::uint32_t> values(static_cast<std::size_t>(words.End - words.First));
    reader_.Seek(scan_.FileOffsetOf(words.First));
    for (auto& value : values)
        value = reader_.ReadU32();
    return values;
}

// Calls and jumps count even when they land inside their own piece, since they are absolute and
// the copy lies elsewhere. A relative branch within the piece keeps its distance when the piece is
// copied whole, so it is left out.
std::optional<std::uint64_t> Closer::Reach(std::uint32_t value, std::uint64_t word, WordRange piece) const
{
    const Word at = scan_.AddressOf(word);
    std::optional<Word> target;
    if (IsCallWord(Word(value)))
        target = CallTarget(Word(value), scan_.TextAddress);
    else if (IsJumpWord(Word(value)))
        target = JumpTarget(Word(value), at);
    else if (MayBranchRelative(value) && mips::UseOf(value).Relative) {
        // Signed, because a branch near the start of .text may point before it; Holds then turns
        // such a target away.
        const std::int64_t to = static_cast<std::int64_t>(word) + mips::RelativeTarget(value);
        if (to >= static_cast<std::int64_t>(piece.First) && to < static_cast<std::int64_t>(piece.End))
            return std::nullopt;
        target = Word(at.Value() + static_cast<std::uint32_t>(4 * (to - static_cast<std::int64_t>(word))));
    }
    if (!target || !scan_.Holds(*target))
        return std::nullopt;
    return (target->Value() - scan_.TextAddress.Value()) / 4;
}

// A function whose address the piece builds is found in the block by its
// stub: it travels too.
void Closer::NeedAddresses(WordRange piece)
{
    for (const auto& address : FunctionAddresses(source_, scan_, piece))
        Need(address.Target);
}

// A table of addresses that the piece reads names code, which travels too.
void Closer::NeedTables(WordRange piece)
{
    for (const auto target : CodeNamedByTables(source_, scan_, piece))
        Need(target);
}

// The distance is counted in block words from the branch itself. JAL becomes BAL and J becomes an
// unconditional branch, while a word that was already a relative branch keeps its opcode and
// registers and only gets a new distance.
std::optional<Word> Closer::Aimed(std::uint32_t value, std::size_t at, std::size_t to)
{
    const std::int64_t distance = static_cast<std::int64_t>(to) - static_cast<std::int64_t>(at);
    if (!mips::RelativeReaches(distance))
        return std::nullopt;
    std::uint32_t branch = value;
    if (IsCallWord(Word(value)))
        branch = mips::Bal;
    else if (IsJumpWord(Word(value)))
        branch = mips::Branch;
    return Word(mips::WithRelativeTarget(branch, distance));
}

Closure Closer::Close(std::span<const OutsideReach> outside)
{
    for (const auto& reach : outside)
        Need(reach.Target);
    // Breadth first: each carried function may need more. Its words are
    // read once, and what they reach kept for aiming them.
    struct Reaching {
        std::size_t Word;
        std::uint64_t Target;
    };
    std::vector<Reaching> reaching;
    // Need may append to this same vector while the loop runs, so it goes by index and copies the
    // piece's range; an iterator or reference could dangle.
    for (std::size_t k = 0; k < closure_.Code.Carried().size(); ++k) {
        const WordRange piece = closure_.Code.Carried()[k].Words;
        const std::size_t at = closure_.CarriedWords.size();
        for (const auto value : Read(piece)) {
            // `word` counts through all carried words, while `word - at` counts within this piece
            // and gives the .text word it was copied from.
            const std::size_t word = closure_.CarriedWords.size();
            closure_.CarriedWords.push_back(Word(value));
            if (const auto target = Reach(value, piece.First + (word - at), piece)) {
                reaching.push_back({word, *target});
                Need(*target);
            }
        }
        NeedAddresses(piece);
        NeedTables(piece);
    }
    const BlockCode& code = closure_.Code;
    // By now every carried word has been appended, so the difference is the length of the block's
    // own code. With 100 own words and pieces of 20 and 30, carried word 25 is block word 125.
    const std::size_t own = code.Size() - closure_.CarriedWords.size();
    for (const auto& reach : reaching) {
        Word& word = closure_.CarriedWords[reach.Word];
        if (const auto to = code.Locate(reach.Target)) {
            if (const auto aimed = Aimed(word.Value(), own + reach.Word, *to))
                word = *aimed;
        }
    }
    for (const auto& reach : outside) {
        const auto to = code.Locate(reach.Target);
        if (!reach.Reaims || !to)
            continue;
        // The block's own words are not copied into the closure, so the original is read from the
        // object and only the changed word is kept, under its .text position.
        reader_.Seek(scan_.FileOffsetOf(reach.Word));
        if (const auto aimed = Aimed(reader_.ReadU32(), static_cast<std::size_t>(reach.Word - code.Own().First), *to))
            closure_.OwnPatches.push_back({reach.Word, *aimed});
    }
    // The move is spelled out because `closure_` is a member and would otherwise be copied.
    return std::move(closure_);
}

} // namespace

namespace {

// Each %hi in `words` with its %lo, and the address the two build.
template <typename Each>
void ForEachBuiltAddress(std::span<const std::uint8_t> source, const ElfScanResult& scan, WordRange words,
                         Each each)
{
    // Without relocations nothing is reported, so no function is carried for its address or
    // through a table.
    const auto& relocations = scan.Relocations;
    if (!relocations.Present)
        return;
    SourceReader reader(source);
    const auto byWord = [](const TextRelocation& r, std::uint64_t word) { return r.Word < word; };
    // The binary search needs the entries sorted by word. Only the LUI has to lie within `words`;
    // its paired low half may be elsewhere.
    for (auto r = std::lower_bound(relocations.Entries.begin(), relocations.Entries.end(), words.First, byWord);
         r != relocations.Entries.end() && r->Word < words.End; ++r) {
        if (r->Type != elf::R_MIPS_HI16 || r->Section == NoSection || r->PairedLow == NoWord)
            continue;
        reader.Seek(scan.FileOffsetOf(r->Word));
        const std::uint32_t high = reader.ReadU32() << 16;
        reader.Seek(scan.FileOffsetOf(r->PairedLow));
        each(*r, high + static_cast<std::uint32_t>(static_cast<std::int16_t>(reader.ReadU32() & 0xFFFF)));
    }
}

// Call only for addresses that the scan holds: one below .text would wrap round to a huge word
// number.
std::uint64_t TextWord(const ElfScanResult& scan, std::uint32_t address)
{
    return (address - scan.TextAddress.Value()) / 4;
}

} // namespace

std::vector<OutsideReach> FunctionAddresses(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                            WordRange words)
{
    std::vector<OutsideReach> found;
    ForEachBuiltAddress(source, scan, words, [&](const TextRelocation& r, std::uint32_t built) {
        if (r.Section == scan.Relocations.TextIndex && scan.Holds(Word(built)))
            found.push_back({r.Word, TextWord(scan, built), false});
    });
    return found;
}

// Follows each built address that points into a section holding address words, and collects the
// .text words that the table there names. A target may be listed more than once, which costs Need
// nothing, as it skips what the block already holds.
std::vector<std::uint64_t> CodeNamedByTables(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                             WordRange words)
{
    std::vector<std::uint64_t> found;
    const auto& relocations = scan.Relocations;
    ForEachBuiltAddress(source, scan, words, [&](const TextRelocation& r, std::uint32_t built) {
        const auto& section = relocations.Sections[r.Section];
        if (r.Section == relocations.TextIndex || section.AddressWords.empty())
            return;
        for (const auto target : ReachOfTable(relocations, r.Section, AddressRun(section, built)).Code) {
            if (scan.Holds(Word(target)))
                found.push_back(TextWord(scan, target));
        }
    });
    return found;
}

// Lowers `wordsLeft` by the words it carries, so with a shared count the order of the calls
// decides which blocks get their copies.
Closure CloseBlock(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeUnits& units,
                   WordRange own, std::span<const OutsideReach> outside, std::size_t& wordsLeft)
{
    return Closer(source, scan, units, own, wordsLeft).Close(outside);
}

} // namespace divevavavozo
