// The relocations of .text that the linker keeps with -Wl,-q: read, paired
// and checked like every other region of the object.

#include "engine/elf/elfscan.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::ElfRelocation;
using testing::ElfWriter;

constexpr std::uint32_t Text = 0x9D000000;
// The low half 0x8100 is negative as a signed 16-bit immediate, so the lui must carry 0x9D01
// rather than 0x9D00: 0x9D010000 - 0x7F00 = 0x9D008100.
constexpr std::uint32_t Rodata = 0x9D008100;

// Gives back the writer rather than its bytes, so that a test can still add a relocation section
// or ask for the layout before it calls Build.
ElfWriter Object(std::vector<ElfRelocation> relocations)
{
    ElfWriter writer;
    // lui and addiu form the address of .rodata in v0, jr ra returns, and the lbu in its delay
    // slot reads through v0. Four words make .text end at Text + 16, the limit that the damage
    // cases probe.
    writer.Text(Text, {0x3C029D01, 0x24428100, 0x03E00008, 0x90420000})
        .Section(".rodata", Rodata, Bytes(8, 7))
        .Aligned(8)
        .Function("f", Text)
        .Relocations(".text", std::move(relocations));
    return writer;
}

ElfScan Scan(const Bytes& bytes)
{
    return ScanElf(bytes, "obj.elf");
}

TEST(Relocations, AnObjectWithoutThemHasNone)
{
    const auto scan = Scan(ElfWriter().Text(Text, {0x3C029D01, 0}).Function("f", Text).Build());
    ASSERT_TRUE(scan.Result);
    EXPECT_FALSE(scan.Result->Relocations.Present);
}

TEST(Relocations, EachHighHalfKnowsItsSectionAndItsLowHalf)
{
    // Listed out of address order on purpose: the low half of word 1 stands before the high half
    // of word 0, and that of word 3 after it. Pairing has to follow this order, while the entries
    // come out sorted by word.
    const auto scan = Scan(Object({{Text + 4, elf::R_MIPS_LO16, ".rodata"},
                                   {Text, elf::R_MIPS_HI16, ".rodata"},
                                   {Text + 12, elf::R_MIPS_LO16, ".rodata"}})
                               .Build());
    ASSERT_TRUE(scan.Result) << scan.Problems.front().Text;
    const auto& relocations = scan.Result->Relocations;
    ASSERT_TRUE(relocations.Present);
    ASSERT_EQ(relocations.Entries.size(), 3u);
    const auto& high = relocations.Entries[0]; // by word now
    EXPECT_EQ(high.Type, elf::R_MIPS_HI16);
    EXPECT_EQ(high.Word, 0u);
    // PairedLow is a word of .text and not an index into Entries, which has only the indexes 0 to
    // 2.
    EXPECT_EQ(high.PairedLow, 3u) << "the next %lo in the section's order, not the one before it";
    // Section is an index into Sections; at() throws on a bad one, which fails the test instead of
    // reading outside the list.
    const auto& rodata = relocations.Sections.at(high.Section);
    EXPECT_EQ(rodata.Name, ".rodata");
    EXPECT_EQ(rodata.Address, Rodata);
    EXPECT_EQ(rodata.Alignment, 8u);
    EXPECT_EQ(rodata.Bytes.size(), 8u);
    EXPECT_FALSE(rodata.HoldsAddresses);
    EXPECT_EQ(relocations.Sections.at(relocations.TextIndex).Name, ".text");
}

TEST(Relocations, ASectionWithRelocationsOfItsOwnHoldsAddresses)
{
    // The high half has no low half in this object and the scan still gives a result, so a missing
    // partner does not count as damage.
    const auto scan = Scan(Object({{Text, elf::R_MIPS_HI16, ".rodata"}})
                               .Relocations(".rodata", {{Rodata, 2 /* R_MIPS_32 */, ".text"}})
                               .Build());
    ASSERT_TRUE(scan.Result);
    const auto& relocations = scan.Result->Relocations;
    EXPECT_TRUE(relocations.Sections.at(relocations.Entries.at(0).Section).HoldsAddresses);
}

// Compressed code's relocations (R_MIPS16_*, R_MICROMIPS_*) lie on its
// halfwords: passed over, never a sign of damage; one outside .text still is.
TEST(Relocations, ThoseOfCompressedCodeArePassedOver)
{
    constexpr std::uint8_t R_MICROMIPS_26_S1 = 133;
    constexpr std::uint8_t R_MIPS16_26 = 100;
    // Text + 2 and Text + 6 lie between words, where a HI16 would be refused (see BetweenWords
    // below); here the type decides, and only the HI16 leaves an entry.
    const auto scan = Scan(Object({{Text + 2, R_MICROMIPS_26_S1, ".text"},
                                   {Text + 6, R_MIPS16_26, ".text"},
                                   {Text, elf::R_MIPS_HI16, ".rodata"}})
                               .Build());
    ASSERT_TRUE(scan.Result) << scan.Problems.front().Text;
    ASSERT_EQ(scan.Result->Relocations.Entries.size(), 1u);
    EXPECT_EQ(scan.Result->Relocations.Entries[0].Type, elf::R_MIPS_HI16);

    // .text has 16 bytes, so Text + 18 is past its end, and the object is refused although a
    // relocation of this type is passed over inside.
    const auto outside = Scan(Object({{Text + 18, R_MICROMIPS_26_S1, ".text"}}).Build());
    EXPECT_FALSE(outside.Result);
}

// One way to damage the object. Object is a function, so the bytes are built when the test runs
// and not while the cases are registered. Refusal leaves out the prefix "the object is damaged: ",
// which the test puts before it.
struct DamageCase {
    const char* Name;
    std::function<Bytes()> Object;
    std::string Refusal;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The relocations of .text with their sh_link, the symbol table's index, set to `link`.
Bytes LinkedTo(std::uint32_t link)
{
    testing::ElfLayout layout;
    auto bytes = Object({{Text, elf::R_MIPS_HI16, ".rodata"}}).Build(&layout);
    // .text, .rodata, then .rel.text
    testing::PutU32(bytes, layout.SectionHeader(3) + elf::sh_link, link);
    return bytes;
}

class DamagedRelocations : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRelocations, RefuseTheObject)
{
    const auto scan = Scan(GetParam().Object());
    EXPECT_FALSE(scan.Result);
    // A refusal is one error and nothing more; the ASSERT also keeps the lines below from indexing
    // an empty list.
    ASSERT_EQ(scan.Problems.size(), 1u);
    EXPECT_EQ(scan.Problems[0].Level, Severity::Error);
    EXPECT_EQ(scan.Problems[0].Text, "the object is damaged: " + GetParam().Refusal);
    EXPECT_EQ(scan.Problems[0].Kind, DiagnosticKind::Damaged);
    EXPECT_EQ(scan.Problems[0].File, "obj.elf");
}

// The first two cases differ in kind: Text + 16 is the first byte after the four words, Text + 2
// is inside them but not at the start of one. Both get the same message. The file size of 0x1D4 in
// two of the messages depends on what Object writes, so a change to its words or sections changes
// these texts too.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRelocations,
    ::testing::Values(
        DamageCase{"OutsideText", [] { return Object({{Text + 16, elf::R_MIPS_HI16, ".rodata"}}).Build(); },
                   "a relocation of .text lies outside its words"},
        DamageCase{"BetweenWords", [] { return Object({{Text + 2, elf::R_MIPS_HI16, ".rodata"}}).Build(); },
                   "a relocation of .text lies outside its words"},
        DamageCase{"SymbolBeyondTheTable",
                   [] { return Object({{Text, elf::R_MIPS_HI16, ".rodata", 99}}).Build(); },
                   "a relocation of .text names symbol 99, beyond its symbol table"},
        DamageCase{"SectionOutsideTheFile",
                   [] {
                       testing::ElfLayout layout;
                       auto bytes = Object({{Text, elf::R_MIPS_HI16, ".rodata"}}).Build(&layout);
                       // .text, .rodata, then .rel.text
                       testing::PutU32(bytes, layout.SectionHeader(3) + elf::sh_offset, 0x7FFFFFF0);
                       return bytes;
                   },
                   "the sh_offset and sh_size of its relocation section put it outside the file (offset 0x7FFFFFF0, "
                   "size 0x8, in a file of 0x1D4 bytes)"},
        DamageCase{"SymbolTableOfNoSection",
                   [] { return LinkedTo(0); },
                   "the sh_link of its relocation section for .text names no section"},
        DamageCase{"SymbolTableBeyondTheSections",
                   [] { return LinkedTo(99); },
                   "the sh_link of its relocation section for .text names no section"},
        DamageCase{"CarriedSectionOutsideTheFile",
                   [] {
                       testing::ElfLayout layout;
                       auto bytes = Object({{Text, elf::R_MIPS_HI16, ".rodata"}}).Build(&layout);
                       // The second section added is .rodata. Its offset stays 0x44, the 0x34
                       // bytes of the ELF header and the 0x10 of .text, so the size alone takes it
                       // out of the file.
                       testing::PutU32(bytes, layout.SectionHeader(layout.SectionIndexByOrder[1]) + elf::sh_size,
                                       0x10000000);
                       return bytes;
                   },
                   "the sh_offset and sh_size of its .rodata section put it outside the file (offset 0x44, size "
                   "0x10000000, in a file of 0x1D4 bytes)"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
