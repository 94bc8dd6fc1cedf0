/*
 * Builds small ELF images in memory, sometimes overwrites chosen bytes, and checks what the
 * scanner makes of them. Many tests pass the image to a helper that scans it directly and also
 * runs a whole conversion on it, so that the structured result, the diagnostics and the printed
 * listing can be compared for the same bytes. To damage an image, a test first builds it with a
 * layout, then uses the offsets in that layout to patch header or symbol fields. The two heaviest
 * inputs, a table of 60000 symbols and a set of megabyte-long names, go to the scanner alone.
 */
#include "engine/elf/elfscan.h"
#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::ElfLayout;
using testing::ElfWriter;
using testing::PutU16;
using testing::PutU32;
// What one image gives by two routes: the result and problems come from a direct scan, the listing
// from a full conversion of the same bytes.
struct Scanned {
    // Empty when the scan refuses the object. A mere warning leaves it filled, so tests look at
    // both this and the problems.
    std::optional<ElfScanResult> Result;
    Diagnostics Problems;
    // What a run lists of the scan: its lines after the five that open it,
    // up to the stamp line.
    std::vector<std::string> Listing;
};

// The conversion gets the same file name as the direct scan, as the name shows up in the error
// lines of the listing.
Scanned Scan(const Bytes& bytes)
{
    // Not const, because its result and problems are moved out in the return; on a const object
    // those moves would quietly become copies.
    ElfScan scan = ScanElf(bytes, "obj.elf");
    const auto run = testing::Convert(bytes, ConversionMode::Join, ChosenFiles{"obj.elf", "", "demo"});
    // The listing must hold at least five lines, or this iterator would already lie past its end.
    const auto first = run.Listing.begin() + 5;
    // If no line starts with this prefix, the search ends at the end of the listing and everything
    // after the opening lines is kept.
    const auto stamp = std::find_if(first, run.Listing.end(),
                                    [](const std::string& line) { return line.starts_with("'  File "); });
    // The range of lines is copied into the new vector here, while the run that owns them is still
    // alive.
    return {std::move(scan.Result), std::move(scan.Problems), {first, stamp}};
}

// Six symbols go in and two come out. The local function, the weak one, the data object and the
// global function whose name begins with an underscore are all left out, and the rest keep the
// order of the table.
TEST(ScanElf, ListsGlobalFunctionsInSymbolTableOrder)
{
    const auto bytes = ElfWriter()
                           .Text(0x9D000000, std::vector<std::uint32_t>(16, 0))
                           .Function("foo", 0x9D000000)
                           .Function("helper", 0x9D000010, testing::LocalFunction)
                           .Function("_start", 0x9D000020)
                           .Function("weak", 0x9D000020, testing::WeakFunction)
                           .Function("table", 0x9D000030, testing::GlobalObject)
                           .Function("main", 0x9D00002C)
                           .Build();
    const auto scanned = Scan(bytes);
    // The result is an optional that is dereferenced further down, so the test has to stop here if
    // the scan was refused.
    ASSERT_TRUE(scanned.Result);
    const std::vector<std::string> expected{"'  Functions found:", "'  Address    Function", "'  9D000000  foo",
                                            "'  9D00002C  main", ""};
    EXPECT_EQ(scanned.Listing, expected);
    EXPECT_TRUE(scanned.Problems.empty());
    const auto& result = *scanned.Result;
    EXPECT_EQ(HexText(result.TextAddress), "9D000000");
    // 16 words of 4 bytes each make 64.
    EXPECT_EQ(result.TextSize, 64u);
    // Stops the test when the count is wrong, since the next check reads the element at index 1.
    ASSERT_EQ(result.Functions.size(), 2u);
    EXPECT_EQ(result.Functions[1].Name, "main");
    ASSERT_TRUE(result.MainAddress);
    EXPECT_EQ(HexText(*result.MainAddress), "9D00002C");
}

// Two global functions share the name, at the first and the third word of .text; the address of
// the later table entry is expected.
TEST(ScanElf, TheLastMainIsTheOneThatCounts)
{
    const auto bytes = ElfWriter()
                           .Text(0x9D000000, {0, 0, 0})
                           .Function("main", 0x9D000000)
                           .Function("main", 0x9D000008)
                           .Build();
    EXPECT_EQ(Scan(bytes).Result->MainAddress, Word(0x9D000008));
}

// A missing main shows as an empty optional and not as address 0, which could be mistaken for a
// real address.
TEST(ScanElf, NoMainLeavesTheAddressEmpty)
{
    const auto scanned = Scan(ElfWriter().Text(0x9D000000, {0}).Function("foo", 0x9D000000).Build());
    EXPECT_FALSE(scanned.Result->MainAddress);
}

// The two sections differ in both address and size, 4 bytes against 8, so a mix of the two headers
// would show as well as a wrong choice.
TEST(ScanElf, FirstSectionOfANameWins)
{
    const auto bytes = ElfWriter()
                           .Section(".text", 0x9D000000, {1, 2, 3, 4})
                           .Section(".text", 0x9D100000, {5, 6, 7, 8, 9, 10, 11, 12})
                           .Build();
    const auto result = *Scan(bytes).Result;
    EXPECT_EQ(HexText(result.TextAddress), "9D000000");
    EXPECT_EQ(result.TextSize, 4u);
}

// One function per word: the last, at index 299, starts at 0x9D0004AC, still inside the 1200 bytes
// of .text.
TEST(ScanElf, ListsEveryFunctionOfALargeTable)
{
    ElfWriter writer;
    writer.Text(0x9D000000, std::vector<std::uint32_t>(300, 0));
    for (int i = 0; i < 300; ++i)
        writer.Function(std::string("f").append(std::to_string(i)), 0x9D000000 + 4 * i);
    EXPECT_EQ(Scan(writer.Build()).Result->Functions.size(), 300u);
}

// Pins the boundary of the name check. An offset equal to the table's size reads as an empty name
// and the symbol is kept; one more stops the reading there, with a warning, while the symbols
// already read stay in the result.
TEST(ScanElf, NameAtTheEndOfItsTableIsReadAndTheFirstBeyondEndsTheScan)
{
    ElfLayout layout;
    auto bytes = ElfWriter()
                     .Text(0x9D000000, {0, 0})
                     .Function("first", 0x9D000000)
                     .Function("atend", 0x9D000004)
                     .Function("beyond", 0x9D000004)
                     .Function("later", 0x9D000004)
                     .Build(&layout);
    // Gives the file offset of a symbol's name field. Entry 0 of an ELF symbol table is the null
    // symbol, so the first function written is symbol 1.
    const auto nameOffsetOfSymbol = [&](int symbol) { return layout.Symbol(symbol) + elf::st_name; };
    // "\0first\0atend\0beyond\0later\0"
    const std::uint32_t tableSize = 26;
    // Reads just the lowest byte of the little-endian size field, which is enough for a value
    // below 256. It guards the count above: 1 + 6 + 6 + 7 + 6 = 26.
    ASSERT_EQ(bytes[layout.SectionHeader(layout.StrtabIndex) + elf::sh_size], tableSize);
    // Symbol 2 now names offset 26, just at the end, and symbol 3 offset 27, just beyond. Symbols
    // 3 and 4 are therefore the two that the warning counts as unread.
    PutU32(bytes, nameOffsetOfSymbol(2), tableSize);
    PutU32(bytes, nameOffsetOfSymbol(3), tableSize + 1);
    const auto scanned = Scan(bytes);
    const std::vector<std::string> expected{
        "'  warning: the object has a symbol whose name lies beyond the end of its string table; the 2 symbols from "
        "there on were not read",
        "'  Functions found:", "'  Address    Function", "'  9D000000  first", "'  9D000004  ", ""};
    // The second function is listed with its address and nothing after the two spaces, since its
    // name is empty.
    EXPECT_EQ(scanned.Listing, expected);
    EXPECT_EQ(scanned.Result->Functions.size(), 2u);
}

// A table of tens of thousands is read in shares on several threads: each
// kind keeps the table's order (the unlisted and the variables then sorted
// by address), the last "main" read counts, and the first name beyond the
// string table ends the reading wherever the shares part.
TEST(ScanElf, ALargeTableReadsAsOneByOne)
{
    // The expected lists are built in the same loop that writes the symbols, by the plain
    // one-by-one rules, so the scanner's result can be compared with them entry by entry.
    constexpr std::size_t Symbols = 60000;
    // Counted from 0 over the functions written. The symbols from here to the end number 60000 -
    // 50001 = 9999, the figure in the expected warning.
    constexpr std::size_t CutAt = 50001;
    ElfLayout layout;
    ElfWriter writer;
    writer.Text(0x9D000000, std::vector<std::uint32_t>(16, 0));
    // The address is what the expected lists are sorted by; the name tells apart entries that
    // share an address.
    struct Kept {
        std::uint32_t Address;
        std::string Name;
    };
    std::vector<std::string> listed;
    std::vector<Kept> unlisted;
    std::vector<Kept> objects;
    std::optional<std::uint32_t> main;
    // Symbols past the cut are still written, so that the table has its full length, but they are
    // left out of what is expected.
    for (std::size_t i = 0; i < Symbols; ++i) {
        const std::string n = std::to_string(i);
        // Addresses that fall as the table goes on, with ties, so that the
        // sorts show their order.
        const auto falling = static_cast<std::uint32_t>(0x9D00003C - 4 * ((i / 4) % 16));
        std::string name;
        std::uint8_t info = testing::GlobalFunction;
        std::uint32_t size = 0;
        // The remainder picks the kind: a listed global function, a local function, a data object,
        // or a global function with a leading underscore, which goes unlisted unless it is one of
        // the mains.
        switch (i % 4) {
        case 0:
            name = "f" + n;
            break;
        case 1:
            name = "l" + n;
            info = testing::LocalFunction;
            break;
        case 2:
            name = "o" + n;
            info = testing::GlobalObject;
            // Every second object gets size 0, as at 2 and 10, and is expected to be dropped; 6
            // and 14 get size 4 and are kept.
            size = i % 8 == 2 ? 0 : 4;
            break;
        default:
            // The three mains have different addresses, so the check shows which one counted:
            // 0x9D000038 at 7, 0x9D00000C at 30003 and 0x9D000024 at 55003. The last lies past the
            // cut, so the one at 30003 must win.
            name = i == 7 || i == 30003 || i == 55003 ? "main" : "_h" + n;
            break;
        }
        writer.Function(name, falling, info, size);
        if (i >= CutAt)
            continue;
        // Both mains before the cut belong in the list: a repeated name is not merged.
        if (i % 4 == 0 || name == "main")
            listed.push_back(name);
        // Overwritten at each main, which leaves the last one before the cut.
        if (name == "main")
            main = falling;
        if (i % 4 == 1 || (i % 4 == 3 && name != "main"))
            unlisted.push_back({falling, name});
        if (i % 4 == 2 && size != 0)
            objects.push_back({falling, name});
    }
    auto bytes = writer.Build(&layout);
    // The index is one higher than the loop's because of the null symbol at entry 0. The offset is
    // far larger than the string table, so reading must stop at this symbol.
    PutU32(bytes, layout.Symbol(CutAt + 1) + elf::st_name, 0xFFFFFF00u);
    const auto byAddress = [](const Kept& a, const Kept& b) { return a.Address < b.Address; };
    // The sort must be stable: entries with equal addresses are expected in table order, and a
    // plain sort could leave them in another one.
    std::stable_sort(unlisted.begin(), unlisted.end(), byAddress);
    std::stable_sort(objects.begin(), objects.end(), byAddress);

    // Calls the scanner directly, since nothing below looks at a listing.
    const ElfScan scan = ScanElf(bytes, "obj.elf");
    ASSERT_TRUE(scan.Result);
    ASSERT_EQ(scan.Problems.size(), 1u);
    EXPECT_EQ(scan.Problems[0].Text, "the object has a symbol whose name lies beyond the end of its string table; the "
                                     "9999 symbols from there on were not read");
    std::vector<std::string> names;
    for (const auto& function : scan.Result->Functions)
        names.push_back(function.Name);
    EXPECT_EQ(names, listed);
    EXPECT_EQ(scan.Result->MainAddress, Word(*main));
    // The loop indexes both lists by the expected length, so unequal lengths must end the test
    // first.
    ASSERT_EQ(scan.Result->UnlistedFunctions.size(), unlisted.size());
    for (std::size_t i = 0; i < unlisted.size(); ++i)
        EXPECT_EQ(scan.Result->UnlistedFunctions[i].Name, unlisted[i].Name) << i;
    ASSERT_EQ(scan.Result->Objects.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(scan.Result->Objects[i].Name, objects[i].Name) << i;
}

// An object without .text or without a symbol table is still accepted. The first gives address and
// size 0 with a single warning, even though it has a function symbol; the second gives an empty
// function list.
TEST(ScanElf, MissingSectionsGiveAnEmptyResult)
{
    const auto noText = Scan(ElfWriter().Function("foo", 0x9D000000).Build());
    ASSERT_TRUE(noText.Result);
    EXPECT_EQ(noText.Result->TextSize, 0u);
    EXPECT_EQ(noText.Result->TextAddress, Word(0));
    ASSERT_EQ(noText.Problems.size(), 1u);
    EXPECT_EQ(noText.Problems[0].Level, Severity::Warning);
    EXPECT_NE(noText.Problems[0].Text.find("no .text section"), std::string::npos);

    const auto noSymbols = Scan(ElfWriter().Text(0x9D000000, {0}).WithoutSymtab().Build());
    ASSERT_TRUE(noSymbols.Result);
    EXPECT_TRUE(noSymbols.Result->Functions.empty());
}

// One way to spoil a good object and the refusal it must cause. Kind defaults to the commonest one
// here, so only cases with another kind, or with a fix to show, spell out the later fields.
struct RefusalCase {
    const char* Name;
    // A plain function pointer, so the lambdas given for it cannot capture; what they need comes
    // through the layout. They may also resize the bytes.
    void (*Damage)(Bytes&, const ElfLayout&);
    const char* Message;
    DiagnosticKind Kind = DiagnosticKind::Damaged;
    const char* Fix = nullptr; // what the listing says after the message
};

class ScanRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Starts from a good object with three words of .text and one function, applies a single kind of
// damage, and expects no result and exactly one error.
TEST_P(ScanRefusal, RefusesWithAMessage)
{
    ElfLayout layout;
    auto bytes = ElfWriter().Text(0x9D000000, {1, 2, 3}).Function("foo", 0x9D000000).Build(&layout);
    // Has to come after the build, as the damage uses the offsets the build has just put in the
    // layout.
    GetParam().Damage(bytes, layout);
    const auto scanned = Scan(bytes);
    EXPECT_FALSE(scanned.Result);
    ASSERT_EQ(scanned.Problems.size(), 1u);
    EXPECT_EQ(scanned.Problems[0].Level, Severity::Error);
    // The file is the diagnostic's, not pasted into its text.
    EXPECT_EQ(scanned.Problems[0].Text, GetParam().Message);
    EXPECT_EQ(scanned.Problems[0].Kind, GetParam().Kind);
    EXPECT_EQ(scanned.Problems[0].File, "obj.elf");
    // The fix is part of the listing alone: the diagnostic's own text is compared without it.
    const std::string fix = GetParam().Fix ? std::string("; ") + GetParam().Fix : "";
    // Compares the whole stretch of listing, so a refused object must print its error line and no
    // function table.
    EXPECT_EQ(scanned.Listing, std::vector<std::string>{"'  obj.elf: error: " + std::string(GetParam().Message) + fix});
}

// Section header 0 is the null header of the ELF format, so .text, the first section written, has
// header 1.
const std::size_t TextHeader = 1;
constexpr const char* BuildForMips = "build it with a MIPS compiler, such as mipsel-linux-gnu-gcc";

// The messages rely on the exact layout of the undamaged object, 0x150 bytes long. Its .text is at
// 0x34 with 0xC bytes, its symbols start at 0x40, and its 5 section headers of 40 bytes run from
// 0x88 to the very end, 0x88 + 0xC8 = 0x150. That is why losing one byte already truncates the
// header table. A change to the base object or to the writer's layout changes these numbers.
INSTANTIATE_TEST_SUITE_P(
    Damage, ScanRefusal,
    ::testing::Values(
        RefusalCase{"NotElf", [](Bytes& b, const ElfLayout&) { b[1] = 'X'; },
                    "the file is not an ELF object: it does not begin with the bytes 7F 45 4C 46", DiagnosticKind::NotElf},
        RefusalCase{"Elf64", [](Bytes& b, const ElfLayout&) { b[4] = 2; },
                    "the file is not a 32-bit ELF object (its class byte is 2)", DiagnosticKind::NotElf32},
        RefusalCase{"BigEndian", [](Bytes& b, const ElfLayout&) { b[5] = 2; },
                    "the file is not a little-endian ELF object (its data byte is 2)", DiagnosticKind::NotLittleEndian},
        RefusalCase{"Intel80386", [](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_machine, 3); },
                    "the file is not a MIPS object (its e_machine is 3, Intel 80386)", DiagnosticKind::NotMips,
                    BuildForMips},
        RefusalCase{"MachineWithoutAName", [](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_machine, 0); },
                    "the file is not a MIPS object (its e_machine is 0)", DiagnosticKind::NotMips, BuildForMips},
        RefusalCase{"Relocatable", [](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_type, elf::ET_REL); },
                    "the object is not linked (it is a relocatable object, as gcc -c makes)", DiagnosticKind::NotLinked,
                    "link it, for example with mipsel-linux-gnu-gcc -nostdlib -static -Wl,-q -Wl,-Ttext=0x9D000000 "
                    "-Wl,-e,main -o prog.elf prog.o -lgcc"},
        RefusalCase{"Empty", [](Bytes& b, const ElfLayout&) { b.clear(); },
                    "the file is not an ELF object: it does not begin with the bytes 7F 45 4C 46", DiagnosticKind::NotElf},
        RefusalCase{"HeaderTableNegative", [](Bytes& b, const ElfLayout&) { PutU32(b, elf::e_shoff, 0x80000000); },
                    "the object is damaged: its section header table lies outside the file (offset 0x80000000, size 0xC8, in a "
                    "file of 0x150 bytes)"},
        RefusalCase{"HeaderTableTruncated", [](Bytes& b, const ElfLayout&) { b.resize(b.size() - 1); },
                    "the object is damaged: its section header table lies outside the file (offset 0x88, size 0xC8, in a file "
                    "of 0x14F bytes)"},
        RefusalCase{"HeaderCountTooLarge", [](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_shnum, 200); },
                    "the object is damaged: its section header table lies outside the file (offset 0x88, size 0x1F40, in a file "
                    "of 0x150 bytes)"},
        RefusalCase{"TextOffsetNegative",
                    [](Bytes& b, const ElfLayout& l) { PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, 0xFFFFFFF0); },
                    "the object is damaged: its .text section lies outside the file (offset 0xFFFFFFF0, size 0xC, in a file of "
                    "0x150 bytes)"},
        RefusalCase{"TextOffsetAtEnd",
                    [](Bytes& b, const ElfLayout& l) {
                        // The start equals the file's length, so not even the first of the 0xC
                        // bytes is there.
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, static_cast<std::uint32_t>(b.size()));
                    },
                    "the object is damaged: its .text section lies outside the file (offset 0x150, size 0xC, in a file of 0x150 "
                    "bytes)"},
        RefusalCase{"TextRunsFourPastTheEnd",
                    [](Bytes& b, const ElfLayout& l) {
                        // The section starts inside the file at 0x14C, but with 8 bytes it ends at
                        // 0x154, so a check of the start alone would let it through.
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, static_cast<std::uint32_t>(b.size() - 4));
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 8);
                    },
                    "the object is damaged: its .text section lies outside the file (offset 0x14C, size 0x8, in a file of 0x150 "
                    "bytes)"},
        RefusalCase{"NameTableIndexPastTheCount",
                    [](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_shstrndx, 5); },
                    "the object is damaged: its e_shstrndx (5) is not below its e_shnum (5)"},
        RefusalCase{"SymbolsRunPastTheEnd",
                    [](Bytes& b, const ElfLayout& l) {
                        // The offset stays at 0x40 and only the size grows, giving an end of 0x190
                        // in a file of 0x150 bytes.
                        PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_size, static_cast<std::uint32_t>(b.size()));
                    },
                    "the object is damaged: the sh_offset and sh_size of its .symtab section put it outside the file (offset 0x40, "
                    "size 0x150, in a file of 0x150 bytes)"},
        RefusalCase{"StringsBeforeTheStart",
                    [](Bytes& b, const ElfLayout& l) { PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_offset, 0xFFFFFFFE); },
                    "the object is damaged: the sh_offset and sh_size of its .strtab section put it outside the file (offset "
                    "0xFFFFFFFE, size 0x5, in a file of 0x150 bytes)"},
        // Its bytes lie in the file, but the word they start does not.
        RefusalCase{"LastWordRunsPastTheEnd",
                    [](Bytes& b, const ElfLayout& l) {
                        // The single byte at 0x14F ends exactly at the file's end, but a word read
                        // from there would end at 0x153. The message gives the size as 0x4,
                        // rounded up to that word.
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, static_cast<std::uint32_t>(b.size() - 1));
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 1);
                    },
                    "the object is damaged: its .text section lies outside the file (offset 0x14F, size 0x4, in a file of 0x150 "
                    "bytes)"},
        RefusalCase{"TextEndsBeyondTheAddressSpace",
                    [](Bytes& b, const ElfLayout& l) {
                        // The section's place in the file stays good, so only the address check
                        // can refuse it: 0xFFFFFFF8 + 0xC is 4 past 2^32.
                        PutU32(b, l.SectionHeader(TextHeader) + elf::sh_addr, 0xFFFFFFF8);
                    },
                    "the object is damaged: the sh_addr and sh_size of its .text section put its end beyond the last "
                    "address of the 32-bit address space (address 0xFFFFFFF8, size 0xC)"},
        RefusalCase{"TextSizeNear4GiB",
                    [](Bytes& b, const ElfLayout& l) { PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 0xFFFFFFFC); },
                    "the object is damaged: its .text section lies outside the file (offset 0x34, size 0xFFFFFFFC, in a file of "
                    "0x150 bytes)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An address the device holds is 32 bits: a section whose end lies beyond
// the last one is damaged, as the ends of its stretches would wrap round to
// the bottom; one that the device does not hold has no addresses to check.
TEST(ScanElf, ASectionEndingBeyondTheAddressSpaceIsRefused)
{
    struct Case {
        std::uint32_t Address;
        // SHF_ALLOC is the ELF flag for a section that takes up memory when the program runs;
        // without it the address is not checked.
        std::uint32_t Flags;
        const char* Refusal; // nullptr: read as usual
    };
    // With 8 bytes, 0xFFFFFFF8 ends at exactly 2^32 and is refused too, as that end does not fit
    // in 32 bits; 0xFFFFFFF0 ends at 0xFFFFFFF8 and passes. The last case repeats the first one's
    // address without the flag.
    for (const Case& c : {
             Case{0xFFFFFFFF, elf::SHF_ALLOC,
                  "the object is damaged: the sh_addr and sh_size of its .rodata section put its end beyond the last "
                  "address of the 32-bit address space (address 0xFFFFFFFF, size 0x8)"},
             Case{0xFFFFFFF8, elf::SHF_ALLOC,
                  "the object is damaged: the sh_addr and sh_size of its .rodata section put its end beyond the last "
                  "address of the 32-bit address space (address 0xFFFFFFF8, size 0x8)"},
             Case{0xFFFFFFF0, elf::SHF_ALLOC, nullptr},
             Case{0xFFFFFFFF, 0, nullptr},
         }) {
        // The .text section and the function are ordinary in each round, so the outcome depends on
        // .rodata alone.
        const auto scanned = Scan(ElfWriter()
                                      .Text(0x9D000000, {1, 2, 3})
                                      .Section(".rodata", c.Address, Bytes(8, 0x5A), elf::SHT_PROGBITS, c.Flags)
                                      .Function("foo", 0x9D000000)
                                      .Build());
        // The address is added to the failure message, since the rounds of the loop would
        // otherwise look alike.
        EXPECT_EQ(scanned.Result.has_value(), c.Refusal == nullptr) << std::hex << c.Address;
        if (c.Refusal) {
            ASSERT_EQ(scanned.Problems.size(), 1u);
            EXPECT_EQ(scanned.Problems[0].Text, c.Refusal);
            EXPECT_EQ(scanned.Problems[0].Kind, DiagnosticKind::Damaged);
        }
    }
}

// The limit is on the sum of the name lengths, not on the file's size or the number of symbols:
// many symbols may point at the same bytes, and each would get its own copy in the count.
TEST(ScanElf, ManySymbolsSharingAHugeUnterminatedNameAreRefused)
{
    // 70 listed symbols that all name a string table of the last MiB of the
    // file, which holds no 0 byte: 70 MiB of names from a 1 MiB object.
    ElfLayout layout;
    ElfWriter writer;
    writer.Text(0x9D000000, {0});
    for (int i = 0; i < 70; ++i)
        writer.Function("f", 0x9D000000);
    auto bytes = writer.Build(&layout);
    // Must run before the resize: the current length is where the appended bytes will begin, and
    // so the new start of the string table.
    PutU32(bytes, layout.SectionHeader(layout.StrtabIndex) + elf::sh_offset, static_cast<std::uint32_t>(bytes.size()));
    PutU32(bytes, layout.SectionHeader(layout.StrtabIndex) + elf::sh_size, 1u << 20);
    // Fills the new table with a letter, so a name that starts in it has no terminator and runs to
    // the table's end.
    bytes.resize(bytes.size() + (1u << 20), 'x');
    // Starts at 1 to pass over the null symbol. Offset 0 makes each name the whole table, 1 MiB
    // long, and 70 of them exceed the 64 MiB allowed.
    for (int i = 1; i <= 70; ++i)
        PutU32(bytes, layout.Symbol(i) + elf::st_name, 0);

    const ElfScan scan = ScanElf(bytes, "obj.elf");
    // Going over the limit refuses the whole object, unlike a name beyond the string table, which
    // keeps the symbols read before it.
    EXPECT_FALSE(scan.Result);
    ASSERT_EQ(scan.Problems.size(), 1u);
    EXPECT_EQ(scan.Problems[0].Text, "the object is damaged: the names of its functions add up to more than 64 MiB");
}

} // namespace
} // namespace divevavavozo
