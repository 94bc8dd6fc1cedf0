// Crafted objects with damaged or hostile fields. Each one must be refused
// with a message naming the damage, or converted to the result the reading
// rules give (a name ends at the end of its table), in both modes, without
// delivering anything for a refused one.

#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::Convert;
using testing::ElfLayout;
using testing::ElfWriter;
using testing::PutU16;
using testing::PutU32;

// A word at index i of .text has the address Base + 4 * i, so bar at Base + 8 starts at the third
// word.
constexpr std::uint32_t Base = 0x9D000000;
constexpr std::size_t TextHeader = 1; // the first added section
constexpr std::string_view Listed = "'  9D000000  foo|'  9D000008  bar";
// How the text ends when bar is listed: its block holds just the third word, whose value is 3.
constexpr std::string_view EndsWithThirdWord = "\r\n    00000003 \r\nEnd CFunction\r\n";
constexpr std::string_view EndsWithoutBlock = "\r\n'\r\n";

// .text of three words, foo at the first and bar at the third.
Bytes Patched(void (*damage)(Bytes&, const ElfLayout&))
{
    // The layout tells where Build put each header and symbol, so a case can hit one field without
    // counting bytes.
    ElfLayout layout;
    // Before the damage the object is consistent and 356 bytes long: 52 of file header, 12 of
    // .text, 48 of symbols, 9 of strings, 33 of section names, 2 of padding and five section
    // headers of 40 bytes. The worked sums below use these sizes.
    Bytes bytes =
        ElfWriter().Text(Base, {1, 2, 3}).Function("foo", Base).Function("bar", Base + 8).Build(&layout);
    damage(bytes, layout);
    return bytes;
}

// Takes raw bytes so that .text need not be a multiple of four long. Build puts no padding between
// sections, so the symbol table starts right behind the last byte given here: {1, 2} is followed
// by zeros and reads as the little-endian word 00000201.
Bytes WithText(Bytes text)
{
    return ElfWriter().Section(".text", Base, std::move(text)).Function("foo", Base).Build();
}

// `count` functions at Base whose names all point at `name`, the string
// table of its own appended at the end of the file.
Bytes SharingOneName(int count, const std::string& name)
{
    // A small file can claim a huge amount of names this way. 8192 functions sharing a name of 128
    // KiB add up to 1 GiB, and 16384 sharing 1 MiB to 16 GiB, while the name lies in the file
    // once.
    ElfWriter writer;
    writer.Text(Base, {1});
    for (int i = 0; i < count; ++i)
        writer.Function("", Base);
    ElfLayout layout;
    Bytes bytes = writer.Build(&layout);
    // The table's new start is the file's present size, so both fields must be set before the name
    // is inserted below.
    PutU32(bytes, layout.SectionHeader(layout.StrtabIndex) + elf::sh_offset, static_cast<std::uint32_t>(bytes.size()));
    PutU32(bytes, layout.SectionHeader(layout.StrtabIndex) + elf::sh_size, static_cast<std::uint32_t>(name.size()));
    // Symbol 0 is the null symbol, so the functions are 1 to count. Build gave each empty name its
    // own offset, 1, 2, 3 and so on; without the reset each function would read the shared name
    // from a different start.
    for (int i = 1; i <= count; ++i)
        PutU32(bytes, layout.Symbol(i) + elf::st_name, 0);
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

// One crafted object and what becomes of it. Refusal decides which checks run: when it is set, the
// two fields after it aren't looked at.
struct HostileCase {
    const char* Name;
    Bytes (*Make)();
    std::string_view Refusal; // key words of the error; empty when it converts
    std::string_view Functions = {}; // the "Functions found" rows, joined by '|'
    std::string_view TextEnd = {};   // how the text ends in both modes; empty: not checked
};

// GoogleTest finds this overload through the type's namespace and prints the case by name; without
// it a failure would show the struct's raw bytes.
void PrintTo(const HostileCase& param, std::ostream* out)
{
    *out << param.Name;
}

// The rows between the listing's "Functions found" heading and the empty
// line that closes them.
std::string FunctionRows(const std::vector<std::string>& listing)
{
    // A missing heading gives its own text, so a case that expects no rows at all, such as the one
    // with hidden names, can't pass on a listing that has no function list.
    auto row = std::find(listing.begin(), listing.end(), "'  Address    Function");
    std::string rows;
    if (row == listing.end())
        return "(no heading)";
    for (++row; row != listing.end() && !row->empty(); ++row)
        rows += (rows.empty() ? "" : "|") + *row;
    return rows;
}

class HostileObject : public ::testing::TestWithParam<HostileCase> {};

// Runs the same bytes through both modes and expects the same outcome, rows and text end from
// each. For a refused object the error must be the last problem and, word for word, the last line
// of the listing.
TEST_P(HostileObject, IsRefusedWithAMessageOrConvertedAsRead)
{
    const auto& hostile = GetParam();
    const Bytes bytes = hostile.Make();
    for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
        SCOPED_TRACE(mode == ConversionMode::Join ? "join" : "merge");
        const auto converted = Convert(bytes, mode);
        const auto& problems = converted.Report.Problems;
        if (!hostile.Refusal.empty()) {
            EXPECT_EQ(converted.Report.Outcome, RunOutcome::SourceFailed);
            ASSERT_FALSE(problems.empty());
            EXPECT_EQ(problems.back().Level, Severity::Error);
            EXPECT_NE(problems.back().Text.find(hostile.Refusal), std::string::npos) << problems.back().Text;
            EXPECT_EQ(converted.Listing.back(), "'  obj.elf: error: " + problems.back().Text);
            EXPECT_FALSE(converted.Clipboard);
            continue;
        }
        ASSERT_EQ(converted.Report.Outcome, RunOutcome::Converted);
        EXPECT_TRUE(std::none_of(problems.begin(), problems.end(),
                                 [](const Diagnostic& d) { return d.Level == Severity::Error; }));
        EXPECT_EQ(FunctionRows(converted.Listing), hostile.Functions);
        ASSERT_TRUE(converted.Clipboard);
        // An empty TextEnd is a suffix of every text, so a case that leaves it out passes here.
        EXPECT_TRUE(converted.Clipboard->ends_with(hostile.TextEnd)) << *converted.Clipboard;
    }
}

// The table's end must be reckoned without 32-bit overflow. With five headers of 40 bytes, e_shoff
// 0xFFFFFFFC plus 200 wraps to 196, inside the 356 bytes of the file, and 0x7FFFFFFC plus 200 is
// negative as a signed 32-bit number. With e_shnum 0xFFFF the table would take 2,621,400 bytes.
constexpr std::string_view TableOutside = "is damaged: its section header table lies outside the file";
constexpr std::string_view TextOutside = "is damaged: its .text section lies outside the file";
constexpr std::string_view SymbolsOutside = "is damaged: the sh_offset and sh_size of its .symtab section put it outside the file";
constexpr std::string_view StringsOutside = "is damaged: the sh_offset and sh_size of its .strtab section put it outside the file";

INSTANTIATE_TEST_SUITE_P(
    Objects, HostileObject,
    ::testing::Values(
        HostileCase{"Headers65535OfSize0",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout&) {
                            // 65535 headers of size 0 take 0 bytes, so a test of the table's end
                            // alone would let them through; the entry size needs a check of its
                            // own.
                            PutU16(b, elf::e_shentsize, 0);
                            PutU16(b, elf::e_shnum, 0xFFFF);
                        });
                    },
                    "is damaged: its e_shentsize (0) is below the 40 bytes of a section header"},
        HostileCase{"Headers65535OfSize40",
                    [] { return Patched([](Bytes& b, const ElfLayout&) { PutU16(b, elf::e_shnum, 0xFFFF); }); },
                    TableOutside},
        HostileCase{"HeaderTableNear2To31",
                    [] { return Patched([](Bytes& b, const ElfLayout&) { PutU32(b, elf::e_shoff, 0x7FFFFFFC); }); },
                    TableOutside},
        HostileCase{"HeaderTableAt2To31",
                    [] { return Patched([](Bytes& b, const ElfLayout&) { PutU32(b, elf::e_shoff, 0x80000000); }); },
                    TableOutside},
        HostileCase{"HeaderTableNear2To32",
                    [] { return Patched([](Bytes& b, const ElfLayout&) { PutU32(b, elf::e_shoff, 0xFFFFFFFC); }); },
                    TableOutside},
        HostileCase{"TextOffsetNear2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, 0x7FFFFFFC);
                        });
                    },
                    TextOutside},
        HostileCase{"TextOffsetAt2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // Taken as signed, this offset is negative and so would compare below
                            // the size of the file.
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, 0x80000000);
                        });
                    },
                    TextOutside},
        HostileCase{"TextOffsetNear2To32",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // The 12 bytes of .text would end at 8 after a 32-bit wrap, which
                            // looks like a place inside the file.
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, 0xFFFFFFFC);
                        });
                    },
                    TextOutside},
        HostileCase{"TextSizeNear2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 0x7FFFFFFF);
                        });
                    },
                    TextOutside},
        HostileCase{"TextSizeNear2To32",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // 52 + 0xFFFFFFFF wraps to 51, an end one byte before the section's
                            // own start.
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 0xFFFFFFFF);
                        });
                    },
                    TextOutside},
        // Read as it comes, the first symbol would start 4 bytes before the
        // file, and list the magic as a function's address.
        HostileCase{"SymbolsNear2To32",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_offset, 0xFFFFFFFC);
                            // A symbol that starts at -4 has its st_value at byte 0 and its
                            // st_info, 12 bytes in, at byte 8. Setting that byte makes the
                            // would-be symbol a function, so a wrong read would show in the list
                            // and not be passed over.
                            b[8] = testing::GlobalFunction;
                        });
                    },
                    SymbolsOutside},
        HostileCase{"SymbolsAt2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_offset, 0x80000000);
                        });
                    },
                    SymbolsOutside},
        HostileCase{"SymbolsNear2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_offset, 0x7FFFFFF0);
                        });
                    },
                    SymbolsOutside},
        // Symbols past the real ones would be read from the string tables and
        // the section headers.
        HostileCase{"SymbolCount2To28",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // 0xFFFFFFF0 / 16 is 0x0FFFFFFF entries, one short of 2 to the 28.
                            // Added to the table's offset, 64, the size wraps to 48 in 32 bits, so
                            // the end would seem to lie inside the file.
                            PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_size, 0xFFFFFFF0);
                        });
                    },
                    SymbolsOutside},
        HostileCase{"StringsAt2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_offset, 0x80000000);
                        });
                    },
                    StringsOutside},
        HostileCase{"StringsNear2To32",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // Offset plus the table's 9 bytes is 0xFFFFFFF9, which doesn't wrap:
                            // the plain comparison with the file's size has to refuse this one.
                            PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_offset, 0xFFFFFFF0);
                        });
                    },
                    StringsOutside},
        HostileCase{"StringsNear2To31",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_offset, 0x7FFFFFF0);
                        });
                    },
                    StringsOutside},
        HostileCase{"SymbolNamePastTheEndEndsTheList",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // Symbol 2 is bar. The list stops before it, so foo is the last
                            // function and its block takes all three words.
                            PutU32(b, l.Symbol(2) + elf::st_name, 0xFFFFFFFF);
                        });
                    },
                    {}, "'  9D000000  foo", "\r\n    00000001 00000002 00000003 \r\nEnd CFunction\r\n"},
        HostileCase{"SectionNamePastTheEndHidesText",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            // The section is known by its name, so without one there is no code to
                            // write; the functions come from the symbols and are still listed.
                            PutU32(b, l.SectionHeader(TextHeader) + elf::sh_name, 0xFFFFFFF0);
                        });
                    },
                    {}, Listed, EndsWithoutBlock},
        HostileCase{"StringTableWithoutZero",
                    [] {
                        return Patched([](Bytes& b, const ElfLayout& l) {
                            const std::string_view endless = "endless";
                            // The offset and size describe the bytes inserted at the end of this
                            // lambda, so b.size() must be taken before the insertion.
                            PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_offset, static_cast<std::uint32_t>(b.size()));
                            PutU32(b, l.SectionHeader(l.StrtabIndex) + elf::sh_size, static_cast<std::uint32_t>(endless.size()));
                            PutU32(b, l.Symbol(1) + elf::st_name, 0);
                            // Names may share their tail: offset 3 in "endless" starts "less", and
                            // with no zero byte after it the name runs to the table's last byte.
                            PutU32(b, l.Symbol(2) + elf::st_name, 3);
                            b.insert(b.end(), endless.begin(), endless.end());
                        });
                    },
                    {}, "'  9D000000  endless|'  9D000008  less", EndsWithThirdWord},
        HostileCase{"ManySymbolsShareALongName",
                    [] { return SharingOneName(8192, std::string(128 * 1024, 'n') + '\0'); },
                    "is damaged: the names of its functions add up to"},
        HostileCase{"ManyHiddenSymbolsShareALongName",
                    [] { return SharingOneName(16384, "_" + std::string(1024 * 1024, 'n')); },
                    {}, ""},
        HostileCase{"TextOf0Bytes", [] { return WithText({}); }, {}, "'  9D000000  foo", EndsWithoutBlock},
        // A last word that runs past .text takes the bytes that follow it,
        // here the zeros of the null symbol.
        HostileCase{"TextOf1Byte", [] { return WithText({1}); }, {}, "'  9D000000  foo",
                    "\r\n    00000001 \r\nEnd CFunction\r\n"},
        HostileCase{"TextOf2Bytes", [] { return WithText({1, 2}); }, {}, "'  9D000000  foo",
                    "\r\n    00000201 \r\nEnd CFunction\r\n"},
        HostileCase{"TextOf3Bytes", [] { return WithText({1, 2, 3}); }, {}, "'  9D000000  foo",
                    "\r\n    00030201 \r\nEnd CFunction\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The message a prefix of a good object gets: no field it lacks is read.
std::string_view TruncationMessage(std::size_t length)
{
    // Fewer than 4 bytes can't hold the magic, fewer than 52 can't hold the file header. From 52
    // on, e_shoff and e_shnum can be read, and since the section headers lie at the end of the
    // file a shorter one cuts the table.
    if (length < 4)
        return "is not an ELF object";
    if (length < 52)
        return "is damaged: it ends inside its ELF header";
    return TableOutside;
}

void ExpectEveryPrefixRefused(const Bytes& object)
{
    // The whole object is left out, as it would convert. A failed assertion leaves this helper at
    // once, so one wrong length doesn't repeat for the lengths that follow.
    for (std::size_t length = 0; length < object.size(); ++length) {
        const Bytes prefix(object.begin(), object.begin() + static_cast<std::ptrdiff_t>(length));
        for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
            const auto converted = Convert(prefix, mode);
            ASSERT_EQ(converted.Report.Outcome, RunOutcome::SourceFailed) << "truncated at " << length;
            ASSERT_NE(converted.Report.Problems.back().Text.find(TruncationMessage(length)), std::string::npos)
                << "truncated at " << length << ": " << converted.Report.Problems.back().Text;
            ASSERT_FALSE(converted.Clipboard);
        }
    }
}

TEST(Truncation, EveryPrefixOfAWrittenObjectIsRefused)
{
    // This object is 336 bytes long and its table of five headers starts at 136, so the lengths 0
    // to 335 go through all three messages.
    ExpectEveryPrefixRefused(ElfWriter().Text(Base, {1, 2, 3}).Function("foo", Base).Build());
}

class TruncatedFixture : public ::testing::TestWithParam<const char*> {};

// The linker puts the section headers last, so every shorter file lacks some.
TEST_P(TruncatedFixture, EveryPrefixIsRefused)
{
    std::ifstream in(std::string(DIVEVAVAVOZO_FIXTURES) + "/" + GetParam(), std::ios::binary);
    const Bytes object{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A fixture that can't be opened reads as 0 bytes, and the loop over its prefixes would then
    // pass without checking anything.
    ASSERT_GT(object.size(), 52u);
    ExpectEveryPrefixRefused(object);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TruncatedFixture,
                         ::testing::Values("sample.elf", "crossblock.elf", "calls.elf", "mainlast.elf"));

struct UnreadableCase {
    const char* Name;
    std::string (*Make)(const testing::TempFolder&);
    std::string_view Cause;
};

void PrintTo(const UnreadableCase& param, std::ostream* out)
{
    *out << param.Name;
}

class UnreadableSource : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableSource, IsReportedAndNothingIsDelivered)
{
    testing::TempFolder folder;
    const std::string source = GetParam().Make(folder);
    const std::string destination = folder / "out.bas";
    // The destination exists before the run, so that a run which opens it for writing before it
    // has read the source would be caught by the last check.
    testing::WriteFileBytes(destination, "earlier");
    testing::FakePlatform platform;
    const auto report = ConversionRun(ConversionMode::Join, {source, destination, "out"}, platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::SourceFailed);
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].Level, Severity::Error);
    EXPECT_EQ(report.Problems[0].File, source);
    EXPECT_NE(report.Problems[0].Text.find(GetParam().Cause), std::string::npos) << report.Problems[0].Text;
    EXPECT_FALSE(platform.Clip.Text);
    EXPECT_EQ(testing::ReadFileBytes(destination), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnreadableSource,
    ::testing::Values(UnreadableCase{"ZeroLengthFile",
                                     [](const testing::TempFolder& folder) {
                                         const std::string path = folder / "empty.elf";
                                         testing::WriteFileBytes(path, "");
                                         return path;
                                     },
                                     "is not an ELF object"},
                      UnreadableCase{"Folder",
                                     [](const testing::TempFolder& folder) {
                                         const std::string path = folder / "objects";
                                         std::filesystem::create_directory(path);
                                         return path;
                                     },
                                     "it is a folder"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
