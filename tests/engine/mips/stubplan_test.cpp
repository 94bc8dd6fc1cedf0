// Constant data and function addresses that travel with a block: for each
// way a LUI can sit among its neighbours, the stub it becomes, and the
// cases left as they are with the reason. Each case is an object written
// word by word with its relocations, as -Wl,-q keeps them.

#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/mips/carriednotes.h"
#include "engine/mips/instructionuse.h"
#include "tests/support/elfwriter.h"
#include "tests/support/mipswords.h"
#include "tests/support/runhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::ElfRelocation;
using testing::ElfWriter;

constexpr std::uint32_t Text = 0x9D000000;
constexpr std::uint32_t Rodata = 0x9D008100; // in a page's upper half: %hi is 9D01, %lo negative
constexpr std::uint32_t Data = 0xA0000000;
using namespace testing::mips;

// .rodata's bytes: byte i holds 3i + 1, so that every offset tells.
Bytes Table()
{
    Bytes bytes(24);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(3 * i + 1);
    return bytes;
}

ElfRelocation High(std::size_t word, std::string section = ".rodata")
{
    return {Text + 4 * static_cast<std::uint32_t>(word), elf::R_MIPS_HI16, std::move(section)};
}

ElfRelocation Low(std::size_t word, std::string section = ".rodata")
{
    return {Text + 4 * static_cast<std::uint32_t>(word), elf::R_MIPS_LO16, std::move(section)};
}

// A word the stub runs after building the address; a branch is re-aimed at
// the same word of the block.
struct Moved {
    std::uint32_t Word;
    std::optional<std::size_t> Target = std::nullopt;
};

struct StubCase {
    const char* Name;
    std::vector<std::uint32_t> Code; // f, at the start of .text
    std::vector<ElfRelocation> Relocations;
    std::string Why = {}; // empty: the LUI travels
    std::size_t Replaced = 0;         // the word that becomes the branch to the stub
    std::vector<std::size_t> Cleared = {};
    std::vector<Moved> Run = {};
    std::size_t Back = 0;
    std::size_t Low = 0; // the %lo word that completes the address
    ConversionMode Mode = ConversionMode::Join;
    std::function<void(ElfWriter&)> More = {}; // sections and symbols beyond .text, .rodata and f
};

void PrintTo(const StubCase& c, std::ostream* out)
{
    *out << c.Name;
}

struct Rewritten {
    ElfScanResult Scan;
    BlockPlan Plan;
    std::vector<BlockWords> Blocks;
    std::vector<Word> Words; // of the first block, as they are printed
};

// The object's words of the block with the patches, then what it carries.
std::vector<Word> PrintedWords(const Bytes& bytes, const ElfScanResult& scan, const BlockWords& block)
{
    std::vector<Word> words;
    for (std::uint64_t word = block.Code.First; word < block.Code.End; ++word) {
        const auto at = static_cast<std::size_t>(scan.FileOffsetOf(word));
        words.push_back(Word(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                             std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24));
    }
    for (const auto& patch : block.Changes().Patches)
        words.at(patch.Word - block.Code.First) = patch.Value;
    words.insert(words.end(), block.Changes().Appended.begin(), block.Changes().Appended.end());
    return words;
}

Rewritten RewriteObject(const StubCase& c, const Bytes& bytes)
{
    auto scan = ScanElf(bytes, "obj.elf");
    EXPECT_TRUE(scan.Result) << scan.Problems.front().Text;
    // The plan names what the scan it is made from holds: the copy kept.
    Rewritten rewritten{*scan.Result, {}, {}, {}};
    rewritten.Plan = MakeBlockPlan(rewritten.Scan, c.Mode, "demo");
    rewritten.Blocks = RewriteBlocks(bytes, rewritten.Scan, rewritten.Plan, c.Mode);
    if (!rewritten.Blocks.empty())
        rewritten.Words = PrintedWords(bytes, rewritten.Scan, rewritten.Blocks.front());
    return rewritten;
}

Bytes Build(const StubCase& c)
{
    ElfWriter writer;
    writer.Text(Text, c.Code).Section(".rodata", Rodata, Table()).Function("f", Text);
    if (c.More)
        c.More(writer);
    writer.Relocations(".text", c.Relocations);
    return writer.Build();
}

constexpr std::int64_t Signed16(std::uint32_t word)
{
    return static_cast<std::int16_t>(word & 0xFFFF);
}

// The word of the LUI that writes `reg`.
std::size_t LuiOf(const std::vector<std::uint32_t>& code, std::uint32_t reg)
{
    const auto lui = std::find_if(code.begin(), code.end(),
                                  [&](std::uint32_t w) { return (w >> 26) == 0x0F && ((w >> 16) & 31) == reg; });
    return static_cast<std::size_t>(lui - code.begin());
}

// The register the six address words at `at` build, loaded at `base`.
std::uint32_t BuiltRegister(const std::vector<Word>& words, std::size_t at, std::uint32_t base)
{
    const auto lower = static_cast<std::uint32_t>(Signed16(words.at(at + 3).Value()));
    return ((words.at(at + 2).Value() & 0xFFFF) << 16) + lower +
           base + 4 * static_cast<std::uint32_t>(at + 3);
}

class Stubs : public ::testing::TestWithParam<StubCase> {};

// The stub is checked as the processor would run it at a load address far
// from the link address: the address it builds, plus the %lo, must land
// on the same byte of the block's copy.
TEST_P(Stubs, RunWhatTheOriginalRanWhereTheBlockIs)
{
    const auto& c = GetParam();
    const Bytes bytes = Build(c);
    const auto rewritten = RewriteObject(c, bytes);
    ASSERT_FALSE(rewritten.Blocks.empty());
    const auto& block = rewritten.Blocks.front().Changes();
    const auto& words = rewritten.Words;
    ASSERT_FALSE(block.Luis.empty());
    const auto& note = block.Luis.front();
    if (!c.Why.empty()) {
        EXPECT_FALSE(note.Travels);
        EXPECT_NE(note.Why.find(c.Why), std::string::npos) << note.Why;
        const auto lui = static_cast<std::size_t>(note.Word);
        EXPECT_EQ(words.at(lui).Value(), c.Code.at(lui)) << "the LUI stays";
        if (block.Luis.size() == 1) {
            EXPECT_EQ(block.Stubs, 0u);
            ASSERT_LE(words.size(), c.Code.size()) << "nothing carried";
            for (std::size_t i = 0; i < words.size(); ++i)
                EXPECT_EQ(words.at(i).Value(), c.Code[i]) << "word " << i << " changed, yet the LUI stays";
        }
        // The LUI that stays is a reason of its function's verdict, and a
        // warning says why.
        const auto converted = testing::Convert(bytes, c.Mode);
        ASSERT_FALSE(converted.Report.Functions.empty());
        EXPECT_EQ(converted.Report.Functions.front().Name, "f");
        EXPECT_FALSE(converted.Report.Functions.front().Runs);
        EXPECT_TRUE(std::any_of(converted.Report.Problems.begin(), converted.Report.Problems.end(),
                                [&](const Diagnostic& d) {
                                    // A variable the code only reads (an lbu) could be const.
                                    const std::string start = note.Variable ? "f reads a variable in "
                                                                            : "f builds an address in ";
                                    const std::string fix = note.Variable ? "declare it const so that it travels"
                                                                          : "pass the data in from BASIC through an "
                                                                            "argument";
                                    return d.Kind == DiagnosticKind::AddressLeft && d.Function == "f" &&
                                           d.Text.starts_with(start + note.Section + " (") &&
                                           d.Text.find(note.Why) != std::string::npos && d.Fix == fix;
                                }));
        return;
    }
    ASSERT_EQ(block.Luis.size(), 1u);
    ASSERT_TRUE(note.Travels) << note.Why;
    EXPECT_EQ(block.Stubs, 1u);
    // The data travels, so f runs where its block is loaded.
    const auto converted = testing::Convert(bytes, c.Mode);
    ASSERT_FALSE(converted.Report.Functions.empty());
    EXPECT_TRUE(converted.Report.Functions.front().Runs) << converted.Report.Functions.front().Reasons.front();

    const std::uint32_t jump = words.at(c.Replaced).Value();
    ASSERT_EQ(jump & 0xFFFF0000u, 0x10000000u) << "a B to the stub";
    const auto stub = static_cast<std::size_t>(static_cast<std::int64_t>(c.Replaced) + 1 + Signed16(jump));
    ASSERT_GE(stub, c.Code.size());
    for (const auto cleared : c.Cleared)
        EXPECT_EQ(words.at(cleared).Value(), Nop) << "word " << cleared;
    for (std::size_t i = 0; i < c.Code.size(); ++i) {
        const bool changed = i == c.Replaced || std::find(c.Cleared.begin(), c.Cleared.end(), i) != c.Cleared.end();
        if (!changed) {
            EXPECT_EQ(words.at(i).Value(), c.Code[i]) << "word " << i;
        }
    }

    const std::uint32_t lui = words.at(stub + 2).Value();
    const std::uint32_t target = (lui >> 16) & 31;
    EXPECT_EQ(words.at(stub).Value(), Addu(At, Ra, 0));
    EXPECT_EQ(words.at(stub + 1).Value(), 0x04110001u);
    EXPECT_EQ(lui >> 21, 0x3C000000u >> 21);
    EXPECT_EQ(words.at(stub + 3).Value() & 0xFFFF0000u, Addiu(target, target, 0));
    EXPECT_EQ(words.at(stub + 4).Value(), Addu(target, target, Ra));
    EXPECT_EQ(words.at(stub + 5).Value(), Addu(Ra, At, 0));
    for (std::size_t i = 0; i < c.Run.size(); ++i) {
        const std::size_t at = stub + 6 + i;
        const auto& moved = c.Run[i];
        const auto expected =
            moved.Target ? mips::WithRelativeTarget(moved.Word, static_cast<std::int64_t>(*moved.Target) -
                                                                    static_cast<std::int64_t>(at))
                         : moved.Word;
        EXPECT_EQ(words.at(at).Value(), expected) << "moved word " << i;
    }
    const std::size_t back = stub + 6 + c.Run.size();
    EXPECT_EQ(words.at(back).Value(), B(static_cast<int>(c.Back) - static_cast<int>(back)));
    EXPECT_EQ(words.at(back + 1).Value(), Nop);
    EXPECT_EQ(words.size(), back + 2) << "the stub ends the block";

    // Loaded at `base`, BAL sets $ra to the stub's fourth word.
    for (const std::uint32_t base : {0x40001000u, 0x3FFFB104u, Text}) {
        const std::uint32_t lower = static_cast<std::uint32_t>(Signed16(c.Code[c.Low]));
        const std::uint32_t address = BuiltRegister(words, stub, base) + lower;
        const std::uint32_t offset = address - base;
        ASSERT_LT(offset, 4 * words.size());
        const std::uint32_t original = (c.Code[LuiOf(c.Code, target)] << 16) + lower;
        const std::uint8_t byte = static_cast<std::uint8_t>(words[offset / 4].Value() >> (8 * (offset % 4)));
        if (note.Section == ".text") {
            EXPECT_EQ(offset, original - Text) << "the function's word in the block";
        } else {
            EXPECT_EQ(byte, Table().at(original - Rodata)) << "the byte at " << std::hex << original;
        }
    }
}

constexpr auto Merge = ConversionMode::Merge;

INSTANTIATE_TEST_SUITE_P(
    Travels, Stubs,
    ::testing::Values(
        // The next word neither reads the register nor touches $1 or $ra:
        // it stays, in the delay slot of the branch to the stub.
        StubCase{"NextWordInTheDelaySlot",
                 {Lui(V0, 0x9D01), Andi(A0, A0, 15), Addiu(V0, V0, 0x8104), Addu(A0, A0, V0), JrRa, Lbu(V0, A0)},
                 {High(0), Low(2)}, {}, 0, {}, {}, 2, 2},
        StubCase{"NextWordMoves",
                 {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), Addu(V0, V0, A0), JrRa, Lbu(V0, V0)},
                 {High(0), Low(1)}, {}, 0, {1}, {{Addiu(V0, V0, 0x8100)}}, 2, 1},
        // Before a call: the call and its delay slot move; the callee
        // returns into the stub, which branches back.
        StubCase{"BeforeACall",
                 {Lui(A0, 0x9D01), Jal(Text + 24), Addiu(A0, A0, 0x8108), JrRa, Nop, Nop, JrRa, Lbu(V0, A0)},
                 {High(0), Low(2)}, {}, 0, {1, 2}, {{0x04110004, 6}, {Addiu(A0, A0, 0x8108)}}, 3, 2, Merge},
        StubCase{"BeforeAConditionalBranch",
                 {Lui(V0, 0x9D01), Beq(A0, 0, 3), Addiu(V0, V0, 0x8110), JrRa, Lbu(V0, V0)},
                 {High(0), Low(2)}, {}, 0, {1, 2}, {{Beq(A0, 0, 3), 4}, {Addiu(V0, V0, 0x8110)}}, 3, 2},
        // In a delay slot: its branch moves after it, with a NOP in its slot.
        StubCase{"InADelaySlot",
                 {B(2), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8117), JrRa, Lbu(V0, V0)},
                 {High(1), Low(2)}, {}, 0, {1}, {{B(2), 2}, {Nop}}, 2, 2},
        // A call whose delay slot holds the LUI returns into the stub.
        StubCase{"InTheDelaySlotOfACall",
                 {Jal(Text + 16), Lui(A0, 0x9D01), JrRa, Nop, Addiu(A0, A0, 0x8101), JrRa, Lbu(V0, A0)},
                 {High(1), Low(4)}, {}, 0, {1}, {{0x04110003, 4}, {Nop}}, 2, 4, Merge},
        StubCase{"FunctionAddressInTheSameJoinBlock",
                 {Lui(A0, 0x9D00), Addiu(A0, A0, 0x0010), JrRa, Nop, JrRa, Nop},
                 {High(0, ".text"), Low(1, ".text")}, {}, 0, {1}, {{Addiu(A0, A0, 0x0010)}}, 2, 1,
                 ConversionMode::Join, [](ElfWriter& w) { w.Function("helper", Text + 16, testing::LocalFunction); }},
        // g, in another block, travels with f's: the address is its copy's.
        StubCase{"FunctionAddressInAnotherJoinBlock",
                 {Lui(A0, 0x9D00), Addiu(A0, A0, 0x0010), JrRa, Nop, JrRa, Nop},
                 {High(0, ".text"), Low(1, ".text")}, {}, 0, {1}, {{Addiu(A0, A0, 0x0010)}}, 2, 1,
                 ConversionMode::Join, [](ElfWriter& w) { w.Function("g", Text + 16); }},
        StubCase{"FunctionAddressInMerge",
                 {Lui(A0, 0x9D00), Addiu(A0, A0, 0x0010), JrRa, Nop, JrRa, Nop},
                 {High(0, ".text"), Low(1, ".text")}, {}, 0, {1}, {{Addiu(A0, A0, 0x0010)}}, 2, 1, Merge,
                 [](ElfWriter& w) { w.Function("g", Text + 16); }}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Stays, Stubs,
    ::testing::Values(
        StubCase{"WritableData", {Lui(V0, 0xA000), Lbu(V0, V0), JrRa, Nop}, {High(0, ".data"), Low(1, ".data")},
                 "a block lives in flash, so variables cannot travel with it", 0, {}, {}, 0, 0, ConversionMode::Join,
                 [](ElfWriter& w) {
                     w.Section(".data", Data, Bytes(8), elf::SHT_PROGBITS, elf::SHF_ALLOC | elf::SHF_WRITE);
                 }},
        StubCase{"PointerTable", {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Nop}, {High(0), Low(1)},
                 "pointer table in .rodata", 0, {}, {}, 0, 0, ConversionMode::Join,
                 [](ElfWriter& w) { w.Relocations(".rodata", {{Rodata, 2 /* R_MIPS_32 */, ".text"}}); }},
        StubCase{"FunctionUsesAt",
                 {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), Addu(At, A0, A0), JrRa, Lbu(V0, V0)},
                 {High(0), Low(1)}, "the function uses $1"},
        StubCase{"IntoRa", {Lui(Ra, 0x9D01), Addiu(Ra, Ra, 0x8100), JrRa, Nop}, {High(0), Low(1)},
                 "$0, $1 or $31, which the stub needs"},
        StubCase{"MovedWordIsABranchTarget",
                 {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), Beq(A0, 0, -1), Nop, JrRa, Lbu(V0, V0)},
                 {High(0), Low(1)}, "a moved word is a branch target"},
        StubCase{"AlignedBeyondWhatABlockKeeps", {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), Low(1)}, "alignment (8192 bytes) is more than a block keeps", 0, {}, {}, 0, 0,
                 ConversionMode::Join, [](ElfWriter& w) { w.Aligned(8192); }},
        StubCase{"HighHalfNotOnALui", {Addiu(V0, V0, 0x0001), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), Low(2)}, "the %hi is not on a LUI word"},
        StubCase{"FunctionAddressCompletedInAnotherBlock",
                 {Lui(A0, 0x9D00), JrRa, Nop, Addiu(A0, A0, 0x0000), JrRa, Nop},
                 {High(0, ".text"), Low(3, ".text")}, "the %lo that completes the address lies outside the block", 0,
                 {}, {}, 0, 0, ConversionMode::Join, [](ElfWriter& w) { w.Function("g", Text + 12); }},
        StubCase{"CodeOfAnotherSection", {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0, ".init"), Low(1, ".init")}, ".init is not read-only data, which alone travels", 0, {}, {}, 0,
                 0, ConversionMode::Join,
                 [](ElfWriter& w) {
                     w.Section(".init", 0x9D010000, Bytes(8), elf::SHT_PROGBITS, elf::SHF_ALLOC | elf::SHF_EXECINSTR);
                 }},
        StubCase{"EmptySection", {Lui(V0, 0x9D02), Addiu(V0, V0, 0x0000), JrRa, Lbu(V0, V0)},
                 {High(0, ".empty"), Low(1, ".empty")}, ".empty has no contents in the object to carry", 0, {}, {}, 0, 0,
                 ConversionMode::Join,
                 [](ElfWriter& w) { w.Section(".empty", 0x9D020000, Bytes{}, elf::SHT_PROGBITS, elf::SHF_ALLOC); }},
        StubCase{"PointerTableWithoutALowHalf", {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Nop}, {High(0)},
                 "pointer table in .rodata: no %lo completes its address", 0, {}, {}, 0, 0, ConversionMode::Join,
                 [](ElfWriter& w) { w.Relocations(".rodata", {{Rodata, 2 /* R_MIPS_32 */, ".text"}}); }},
        StubCase{"NextLuiWritesTheRegister",
                 {Lui(V0, 0x9D01), Lui(V0, 0xA000), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), High(1, ".data"), Low(2)}, "the word after it writes its register", 0, {}, {}, 0, 0,
                 ConversionMode::Join,
                 [](ElfWriter& w) {
                     w.Section(".data", Data, Bytes(8), elf::SHT_PROGBITS, elf::SHF_ALLOC | elf::SHF_WRITE);
                 }},
        StubCase{"NextLuiIntoRa",
                 {Lui(V0, 0x9D01), Lui(Ra, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), High(1), Low(2)}, "the LUI after it cannot move into its stub"},
        StubCase{"DataBeyondTheBranchToTheStub", {Lui(V0, 0x9D04), Addiu(V0, V0, 0x0000), JrRa, Lbu(V0, V0)},
                 {High(0, ".big"), Low(1, ".big")}, "with a copy of .big the block is too large for a branch to its stub",
                 0, {}, {}, 0, 0, ConversionMode::Join,
                 [](ElfWriter& w) { w.Section(".big", 0x9D040000, Bytes(200000, 1), elf::SHT_PROGBITS, elf::SHF_ALLOC); }},
        StubCase{"InTheDelaySlotOfABranchLikely",
                 {0x50800002 /* beql a0, zero */, Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(1), Low(2)}, "the branch before it, whose delay slot it fills, is a branch-likely or uses $1"},
        StubCase{"InADelaySlotAndABranchTarget",
                 {B(2), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Beq(A1, 0, -3), Lbu(V0, V0)},
                 {High(1), Low(2)}, "a moved word is a branch target"},
        StubCase{"InTheDelaySlotOfAJumpThatReadsItsRegister",
                 {Jr(V0), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)}, {High(1), Low(2)},
                 "reads its register and is not a conditional branch without a link"},
        StubCase{"EndsTheBlock", {Addiu(V0, A0, 0), Lui(V0, 0x9D01)}, {High(1)}, "it ends the block"},
        StubCase{"NextWordUnknown", {Lui(V0, 0x9D01), 0xFC000000, Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), Low(2)}, "the converter does not know the word after it"},
        // The next word is g's, whose use of $1 f's own does not show.
        StubCase{"NextWordOfAnotherFunctionReadsAt",
                 {Lui(V0, 0x9D01), Addu(V1, At, A0), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)}, {High(0), Low(2)},
                 "the word after it uses $1, which the stub needs", 0, {}, {}, 0, 0, Merge,
                 [](ElfWriter& w) { w.Function("g", Text + 4); }},
        StubCase{"DelaySlotAfterItUnknown",
                 {Lui(V0, 0x9D01), Beq(A0, 0, 3), 0xFC000000, Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)},
                 {High(0), Low(3)}, "the delay slot of the branch after it uses $1 or is not known"},
        StubCase{"DelaySlotAfterItBuildsAnAddress",
                 {Lui(V0, 0x9D01), Beq(A0, 0, 4), Lui(V1, 0x9D01), Addiu(V0, V0, 0x8100), Addiu(V1, V1, 0x8104), JrRa,
                  Nop},
                 {High(0), High(2), Low(3), Low(4)}, "the delay slot of the branch after it builds an address too"},
        StubCase{"BranchAfterItIsABranchTarget",
                 {Lui(V0, 0x9D01), Beq(A0, 0, 3), Addiu(V0, V0, 0x8100), JrRa, Beq(A1, 0, -2), Lbu(V0, V0)},
                 {High(0), Low(2)}, "a moved word is a branch target"},
        StubCase{"BeforeABranchLikely",
                 {Lui(V0, 0x9D01), 0x50800002 /* beql a0, zero */, Addiu(V0, V0, 0x8100), JrRa, Nop},
                 {High(0), Low(2)}, "branch-likely"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each section is copied at its alignment from the block's start, after
// the code; an object without relocations is left word for word.
TEST(CarriedData, KeepsItsAlignmentAfterTheCode)
{
    const StubCase c{"", {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0), Nop}, {High(0), Low(1)}};
    ElfWriter writer;
    writer.Text(Text, c.Code).Section(".rodata", Rodata, Table()).Aligned(16).Function("f", Text);
    writer.Relocations(".text", c.Relocations);
    const Bytes bytes = writer.Build();
    const auto rewritten = RewriteObject(c, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    ASSERT_EQ(block.Carried.size(), 1u);
    EXPECT_EQ(block.Carried[0].Name, ".rodata");
    EXPECT_EQ(block.Carried[0].Words, 6u);
    EXPECT_EQ(CarriedItems(rewritten.Blocks.at(0)).at(0), ".rodata (6 words)");
    // Five words of code, three of padding, then the copy.
    for (std::size_t i = 5; i < 8; ++i)
        EXPECT_EQ(rewritten.Words.at(i).Value(), 0u);
    EXPECT_EQ(rewritten.Words.at(8).Value(), 0x0A070401u);
    // The stub: six words, the moved ADDIU, the branch back and its slot.
    EXPECT_EQ(rewritten.Words.size(), 8 + 6 + 9u);
}

// Two LUIs in a row, as GCC schedules two arguments' addresses: one stub
// builds both, in their order.
TEST(CarriedData, TwoLuisInARowShareAStub)
{
    const StubCase c{"",
                     {Lui(V0, 0x9D01), Lui(V1, 0x9D01), Addiu(V0, V0, 0x8100), Addiu(V1, V1, 0x8105), JrRa, Nop},
                     {High(0), High(1), Low(2), Low(3)}};
    const Bytes bytes = Build(c);
    const auto rewritten = RewriteObject(c, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    const auto& words = rewritten.Words;
    ASSERT_EQ(block.Luis.size(), 2u);
    EXPECT_TRUE(block.Luis[0].Travels) << block.Luis[0].Why;
    EXPECT_TRUE(block.Luis[1].Travels) << block.Luis[1].Why;
    EXPECT_EQ(block.Stubs, 1u);
    const auto stub = static_cast<std::size_t>(1 + Signed16(words.at(0).Value()));
    EXPECT_EQ(words.at(1).Value(), Nop);
    EXPECT_EQ(words.at(stub + 12).Value(), B(2 - static_cast<int>(stub + 12)));
    for (const std::uint32_t base : {0x40001000u, 0x3FFFB104u}) {
        const std::uint32_t v0 = BuiltRegister(words, stub, base) + static_cast<std::uint32_t>(Signed16(0x8100));
        const std::uint32_t v1 = BuiltRegister(words, stub + 6, base) + static_cast<std::uint32_t>(Signed16(0x8105));
        EXPECT_EQ((words.at((v0 - base) / 4).Value() >> (8 * ((v0 - base) % 4))) & 0xFF, Table()[0]);
        EXPECT_EQ((words.at((v1 - base) / 4).Value() >> (8 * ((v1 - base) % 4))) & 0xFF, Table()[5]);
        EXPECT_EQ(((words.at(stub + 8).Value() >> 16) & 31), V1);
    }
}

// beqz v0, L / lui v0, %hi(T), as GCC schedules a switch on an argument
// passed by reference: the stub runs the branch on v0's old value, builds
// the address on both of its paths and goes on where the branch went.
TEST(CarriedData, ALuiInTheDelaySlotOfABranchOnItsRegisterTravels)
{
    const StubCase c{"",
                     {Beq(V0, 0, 3), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0), JrRa,
                      Addiu(V0, V0, 0x8101)},
                     {High(1), Low(2)}};
    const Bytes bytes = Build(c);
    const auto rewritten = RewriteObject(c, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    const auto& words = rewritten.Words;
    ASSERT_EQ(block.Luis.size(), 1u);
    ASSERT_TRUE(block.Luis[0].Travels) << block.Luis[0].Why;
    EXPECT_TRUE(testing::Convert(bytes, ConversionMode::Join).Report.Functions.front().Runs);
    const auto stub = static_cast<std::size_t>(1 + Signed16(words.at(0).Value()));
    EXPECT_EQ(words.at(1).Value(), Nop) << "the LUI's place";
    EXPECT_EQ(words.at(stub).Value(), Beq(V0, 0, 10)) << "the branch, to the taken path";
    EXPECT_EQ(words.at(stub + 1).Value(), Nop);
    EXPECT_EQ(words.at(stub + 8).Value(), B(2 - static_cast<int>(stub + 8))) << "not taken: on after the LUI";
    EXPECT_EQ(words.at(stub + 16).Value(), B(3 - static_cast<int>(stub + 16))) << "taken: to the branch's target";
    EXPECT_EQ(words.size(), stub + 18);
    for (const std::uint32_t base : {0x40001000u, 0x3FFFB104u}) {
        for (const std::size_t path : {stub + 2, stub + 10}) {
            const std::uint32_t v0 = BuiltRegister(words, path, base) + static_cast<std::uint32_t>(Signed16(0x8100));
            EXPECT_EQ((words.at((v0 - base) / 4).Value() >> (8 * ((v0 - base) % 4))) & 0xFF, Table()[0]);
        }
    }
}

// A switch's jump table: its copy's entries are where the cases lie as if
// the block were loaded where it was linked, and the stub of the entry's load
// adds where the block runs less that, before the jump that it moved.
// f's code at the start of .text, its LUI at word 1 with its %lo at word 2,
// and .rodata a table of the addresses of its words 7 and 9.
Bytes JumpTableObject(const std::vector<std::uint32_t>& code)
{
    return ElfWriter()
        .Text(Text, code)
        .Section(".rodata", Rodata, testing::WordBytes({Text + 28, Text + 36}))
        .Function("f", Text)
        .Relocations(".rodata", {{Rodata, 2 /* R_MIPS_32 */, ".text"}, {Rodata + 4, 2 /* R_MIPS_32 */, ".text"}})
        .Relocations(".text", {High(1), Low(2)})
        .Build();
}

TEST(CarriedData, AJumpTableTravels)
{
    const std::vector<std::uint32_t> code{Sll(A0, A0, 2), Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), Addu(V0, V0, A0),
                                          Lw(V0, V0), Jr(V0), Nop, JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)};
    const auto bytes = JumpTableObject(code);
    const auto rewritten = RewriteObject(StubCase{"", code, {}, {}, 0, {}, {}, 0, 0, Merge}, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    const auto& words = rewritten.Words;
    ASSERT_EQ(block.Luis.size(), 1u);
    ASSERT_TRUE(block.Luis[0].Travels) << block.Luis[0].Why;
    EXPECT_EQ(block.Stubs, 2u) << "the LUI's and the load's";
    EXPECT_TRUE(testing::Convert(bytes, Merge).Report.Problems.empty());
    const auto stub = static_cast<std::size_t>(5 + Signed16(words.at(4).Value()));
    EXPECT_EQ(words.at(5).Value(), Nop) << "the jump moved into the stub";
    EXPECT_EQ(words.at(stub).Value(), Lw(V0, V0));
    EXPECT_EQ(words.at(stub + 9).Value(), Jr(V0));
    for (const std::uint32_t base : {0x40001000u, 0x3FFFB104u, Text}) {
        // The LUI's stub gives the copy where the block runs; the entry there
        // and the load's stub give the case where the block runs.
        const std::uint32_t lui = static_cast<std::uint32_t>(1 + 1 + Signed16(words.at(1).Value()));
        const std::uint32_t table = BuiltRegister(words, lui, base) + static_cast<std::uint32_t>(Signed16(0x8100));
        for (const std::uint32_t index : {0u, 1u}) {
            const std::uint32_t entry = words.at((table - base) / 4 + index).Value();
            const std::uint32_t ra = base + 4 * static_cast<std::uint32_t>(stub + 4);
            const std::uint32_t minus =
                (words.at(stub + 5).Value() << 16) + static_cast<std::uint32_t>(Signed16(words.at(stub + 6).Value()));
            EXPECT_EQ(entry + ra + minus, base + 4 * (7 + 2 * index)) << "case " << index << " loaded at " << base;
        }
    }
}

// A load of a table's entry gets a stub of its own, which needs $1 and $31
// and takes over the words around the load: where it cannot, the table and
// its LUI stay as they are, and the warning says why. The table's entries
// point at words 7 and 9.
struct TableStaysCase {
    const char* Name;
    std::vector<std::uint32_t> Code;
    std::string Why;
};

void PrintTo(const TableStaysCase& c, std::ostream* out)
{
    *out << c.Name;
}

class JumpTableStays : public ::testing::TestWithParam<TableStaysCase> {};

TEST_P(JumpTableStays, WithTheReasonInItsWarning)
{
    const auto& code = GetParam().Code;
    const auto bytes = JumpTableObject(code);
    const auto rewritten = RewriteObject(StubCase{"", code, {}, {}, 0, {}, {}, 0, 0, Merge}, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    ASSERT_EQ(block.Luis.size(), 1u);
    EXPECT_FALSE(block.Luis[0].Travels);
    EXPECT_EQ(block.Luis[0].Why, "the LUI was left as it is because " + GetParam().Why);
    EXPECT_EQ(block.Stubs, 0u);
    for (std::size_t i = 0; i < code.size(); ++i)
        EXPECT_EQ(rewritten.Words.at(i).Value(), code[i]) << "word " << i;
    const auto problems = testing::Convert(bytes, Merge).Report.Problems;
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const Diagnostic& d) {
        return d.Kind == DiagnosticKind::AddressLeft && d.Text.ends_with(block.Luis[0].Why);
    }));
}

constexpr std::uint32_t Unknown = 0xFC000000; // no instruction the converter knows

INSTANTIATE_TEST_SUITE_P(
    Cases, JumpTableStays,
    ::testing::Values(
        TableStaysCase{"LoadedIntoRa",
                       {Sll(A0, A0, 2), Lui(V1, 0x9D01), Addiu(V1, V1, 0x8100), Addu(V1, V1, A0), Lw(Ra, V1), Jr(Ra),
                        Nop, JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)},
                       "a load of the table uses $1 or $31, which the stub needs"},
        TableStaysCase{"LoadInTheDelaySlotOfABranchLikely",
                       {Sll(A0, A0, 2), Lui(V1, 0x9D01), Addiu(V1, V1, 0x8100), Addu(V1, V1, A0),
                        0x50A00002 /* beql a1, zero */, Lw(V0, V1), Jr(V0), JrRa, Addiu(V0, A1, 1), JrRa,
                        Addiu(V0, A1, 2)},
                       "the branch whose delay slot a load of the table fills cannot move into its stub"},
        TableStaysCase{"BranchLikelyAfterTheLoad",
                       {Sll(A0, A0, 2), Lui(V1, 0x9D01), Addiu(V1, V1, 0x8100), Addu(V1, V1, A0), Lw(V0, V1),
                        0x50400002 /* beql v0, zero */, Nop, JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)},
                       "the branch after a load of the table is a branch-likely or ends the block"},
        TableStaysCase{"UnknownWordAfterTheLoad",
                       {Sll(A0, A0, 2), Lui(V1, 0x9D01), Addiu(V1, V1, 0x8100), Addu(V1, V1, A0), Lw(V0, V1), Unknown,
                        Jr(V0), JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)},
                       "the word after a load of the table cannot move into its stub"},
        TableStaysCase{"UnknownWordInTheJumpsDelaySlot",
                       {Sll(A0, A0, 2), Lui(V1, 0x9D01), Addiu(V1, V1, 0x8100), Addu(V1, V1, A0), Lw(V0, V1), Jr(V0),
                        Unknown, JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)},
                       "the delay slot of the branch after a load of the table cannot move into its stub"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The copies of one run together stay within a bound: once the blocks
// before have taken it, a block's data stays where it is, and its function
// is named as one that cannot run.
TEST(CarriedData, CopiesStopAtTheBoundOfTheRun)
{
    constexpr std::uint32_t Functions = 40;
    std::vector<std::uint32_t> code;
    std::vector<ElfRelocation> relocations;
    ElfWriter writer;
    for (std::uint32_t i = 0; i < Functions; ++i) {
        code.insert(code.end(), {Lui(V0, 0x9D04), Addiu(V0, V0, 0x0000), JrRa, Lbu(V0, V0)});
        relocations.push_back(High(4 * i, ".big"));
        relocations.push_back(Low(4 * i + 1, ".big"));
        writer.Function("f" + std::to_string(i), Text + 16 * i);
    }
    // 30,000 words a copy: 35 copies fill the bound of 2^20 words.
    writer.Text(Text, code).Section(".big", 0x9D040000, Bytes(120000, 1), elf::SHT_PROGBITS, elf::SHF_ALLOC);
    writer.Relocations(".text", relocations);
    const auto converted = testing::Convert(writer.Build(), ConversionMode::Join);
    std::vector<std::string> cannotRun;
    for (const auto& verdict : converted.Report.Functions) {
        if (!verdict.Runs)
            cannotRun.emplace_back(verdict.Name);
    }
    EXPECT_EQ(cannotRun, (std::vector<std::string>{"f34", "f35", "f36", "f37", "f38", "f39"}));
    EXPECT_TRUE(std::any_of(converted.Report.Problems.begin(), converted.Report.Problems.end(), [](const Diagnostic& d) {
        return d.Text == "f39 builds an address in .big (the word 3C029D04 at 9D000270), which does not move with the "
                         "block: the LUI was left as it is because the copies of read-only data in this conversion "
                         "would pass their bound";
    }));
}

// A merged block of 600,000 words is looked through for branch targets on
// several threads, two of which part at word 300,032 (shares of whole
// 64-word groups, halved):
// a branch of the first share aimed into the second still keeps the word it
// aims at where it is. (A block that large has no room for a stub in reach
// either, which the other LUI says.)
TEST(CarriedData, ABranchTargetOfAnotherShareStays)
{
    constexpr std::size_t Words = 600000;
    std::vector<std::uint32_t> code(Words, Nop);
    code[Words - 1] = JrRa;
    // At 300,031, the first share's last word: a branch to 300,035, the word
    // after the first LUI.
    code[300031] = Beq(A0, 0, 4);
    for (const std::size_t lui : {std::size_t{300034}, std::size_t{500000}}) {
        code[lui] = Lui(V0, 0x9D01);
        code[lui + 1] = Addiu(V0, V0, 0x8100);
    }
    ElfWriter writer;
    writer.Text(Text, code).Section(".rodata", Rodata, Table()).Function("f", Text);
    writer.Relocations(".text", {High(300034), Low(300035), High(500000), Low(500001)});
    const auto converted = testing::Convert(writer.Build(), ConversionMode::Merge);
    std::vector<std::string> luis;
    for (const auto& problem : converted.Report.Problems) {
        if (problem.Text.find("builds an address") != std::string::npos)
            luis.push_back(problem.Text);
    }
    EXPECT_EQ(luis, (std::vector<std::string>{
                        "f builds an address in .rodata (the word 3C029D01 at 9D125008), which does not move with "
                        "the block: the LUI was left as it is because a moved word is a branch target",
                        "f builds an address in .rodata (the word 3C029D01 at 9D1E8480), which does not move with "
                        "the block: the LUI was left as it is because with a copy of .rodata the block is too large "
                        "for a branch to its stub"}));
}

// A block of thousands of LUIs is looked at in runs on several threads, cut
// between them: one LUI, then 1,100 pairs side by side, so that the middle
// of the 2,201 falls inside a pair, whose two one stub must build. Each LUI
// gets one note, in word order, and each pair one stub, as on one thread.
TEST(CarriedData, ManyLuisInRunsKeepTheirPairs)
{
    constexpr std::size_t Pairs = 1100;
    std::vector<std::uint32_t> code{Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100)};
    std::vector<ElfRelocation> relocations{High(0), Low(1)};
    std::vector<std::uint64_t> luis{0};
    for (std::size_t pair = 0; pair < Pairs; ++pair) {
        const std::size_t at = code.size();
        code.insert(code.end(), {Lui(A0, 0x9D01), Lui(A1, 0x9D01), Addiu(A0, A0, 0x8100), Addiu(A1, A1, 0x8105)});
        relocations.insert(relocations.end(), {High(at), High(at + 1), Low(at + 2), Low(at + 3)});
        luis.insert(luis.end(), {at, at + 1});
    }
    code.insert(code.end(), {JrRa, Nop});
    const StubCase c{"", code, relocations, {}, 0, {}, {}, 0, 0, ConversionMode::Merge};
    const Bytes bytes = Build(c);
    const auto rewritten = RewriteObject(c, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    std::vector<std::uint64_t> noted;
    for (const auto& note : block.Luis) {
        noted.push_back(note.Word);
        EXPECT_TRUE(note.Travels) << note.Word << ": " << note.Why;
    }
    EXPECT_EQ(noted, luis);
    EXPECT_EQ(block.Stubs, Pairs + 1);
    EXPECT_TRUE(testing::Convert(bytes, ConversionMode::Merge).Report.Problems.empty());
}

// With relocations, a LUI that one names travels without a warning; one
// that none names, such as a stub the linker made, is still judged by the
// page it builds.
TEST(CarriedData, ALuiNoRelocationNamesIsStillWarnedOf)
{
    const StubCase c{"",
                     {Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0), Lui(A0, 0x9D00), JrRa, Nop},
                     {High(0), Low(1)}};
    const auto converted = testing::Convert(Build(c), ConversionMode::Merge);
    const auto& problems = converted.Report.Problems;
    ASSERT_EQ(problems.size(), 2u); // the LUI's, and the closing line's
    EXPECT_NE(problems[0].Text.find("(the word 3C049D00 at 9D000010): likely a function's address, which does not "
                                    "travel"),
              std::string::npos)
        << problems[0].Text;
    EXPECT_NE(problems[0].Text.find("no relocation says what it builds"), std::string::npos) << problems[0].Text;
    EXPECT_EQ(problems[1].Kind, DiagnosticKind::Summary);
}

TEST(CarriedData, NothingMovesWithoutRelocations)
{
    const std::vector<std::uint32_t> code{Lui(V0, 0x9D01), Addiu(V0, V0, 0x8100), JrRa, Lbu(V0, V0)};
    const Bytes bytes = ElfWriter().Text(Text, code).Section(".rodata", Rodata, Table()).Function("f", Text).Build();
    const auto rewritten = RewriteObject(StubCase{"", code, {}}, bytes);
    const auto& block = rewritten.Blocks.at(0).Changes();
    ASSERT_EQ(rewritten.Words.size(), code.size());
    for (std::size_t i = 0; i < code.size(); ++i)
        EXPECT_EQ(rewritten.Words[i].Value(), code[i]);
    EXPECT_TRUE(block.Luis.empty());
}

} // namespace
} // namespace divevavavozo
