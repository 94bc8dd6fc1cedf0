// What will not run where the interpreter loads a block: jumps made
// relative, helpers after main kept, and a warning for what cannot be made
// to run. Each case is an object written word by word.

#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"
#include "tests/support/wordcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Convert;
using testing::CrLfText;
using testing::ElfWriter;
using testing::Line;
using testing::OutputOf;
using testing::Stamp;
using testing::Words;

constexpr std::uint32_t Text = 0x9D000000;
constexpr std::uint32_t Nop = 0;

constexpr std::uint32_t J(std::uint32_t target)
{
    return 0x08000000u | ((target >> 2) & 0x03FFFFFFu);
}

constexpr std::uint32_t Jal(std::uint32_t target)
{
    return 0x0C000000u | ((target >> 2) & 0x03FFFFFFu);
}

constexpr std::uint32_t LuiV0(std::uint32_t upper)
{
    return 0x3C020000u | upper;
}

struct PlacementCase {
    const char* Name;
    std::function<Bytes()> Object;
    ConversionMode Mode;
    std::vector<std::string> Warnings; // a part of each warning the run gives, in order
    std::string InText = {};           // a part of the text
    std::string BaseName = "demo";
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, WarnsOfWhatWillNotRun)
{
    const auto& c = GetParam();
    const auto converted = Convert(c.Object(), c.Mode, c.BaseName);
    ASSERT_EQ(converted.Report.Outcome, RunOutcome::Converted);
    const auto& problems = converted.Report.Problems;
    ASSERT_EQ(problems.size(), c.Warnings.size()) << (problems.empty() ? "" : problems.front().Text);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].Level, Severity::Warning);
        EXPECT_NE(problems[i].Text.find(c.Warnings[i]), std::string::npos) << problems[i].Text;
    }
    EXPECT_NE(OutputOf(converted).find(c.InText), std::string::npos) << OutputOf(converted);
}

constexpr auto Join = ConversionMode::Join;
constexpr auto Merge = ConversionMode::Merge;

// f at the first word, g after it.
Bytes TwoFunctions(const std::vector<std::uint32_t>& f, const std::vector<std::uint32_t>& g)
{
    return ElfWriter()
        .Text(Text, Concat({f, g}))
        .Function("f", Text)
        .Function("g", Text + 4 * static_cast<std::uint32_t>(f.size()))
        .Build();
}

Bytes OneFunction(const std::vector<std::uint32_t>& words)
{
    return ElfWriter().Text(Text, words).Function("f", Text).Build();
}

Bytes WithSections(const std::vector<std::uint32_t>& words, const std::function<void(ElfWriter&)>& sections)
{
    ElfWriter writer;
    writer.Text(Text, words).Function("f", Text);
    sections(writer);
    return writer.Build();
}

constexpr const char* BetweenBlocks = "calls and jumps between blocks only work in Merge";

INSTANTIATE_TEST_SUITE_P(
    Jumps, Placement,
    ::testing::Values(
        PlacementCase{"BackIsRelative", [] { return OneFunction({Nop, Nop, J(Text)}); }, Merge, {}, "1000FFFD \r\n"},
        PlacementCase{"ForwardIsRelative", [] { return OneFunction({J(Text + 16), Nop, Nop, Nop, Nop}); }, Join, {},
                      "    10000003 00000000"},
        PlacementCase{"OutsideTextStays", [] { return OneFunction({J(0x9FC00010), Nop}); }, Merge,
                      {"f jumps to 9FC00010 (the word 0BF00004 at 9D000000), which stays an absolute jump: its target "
                       "lies outside .text"},
                      "0BF00004 "},
        PlacementCase{"OutOfReachStays",
                      [] {
                          auto words = Words(0x8002, 0);
                          words.push_back(J(Text));
                          return OneFunction(words);
                      },
                      Merge, {"its target is too far for a relative branch"}, "0B400000 \r\n"},
        PlacementCase{"IntoAnotherJoinBlock", [] { return TwoFunctions({J(Text + 8), Nop}, {Nop}); }, Join,
                      {"f jumps to g (9D000008) in another block (the word 0B400002 at 9D000000): " +
                       std::string(BetweenBlocks)},
                      "    10000001 00000000"},
        PlacementCase{"IntoAnotherFunctionInMerge", [] { return TwoFunctions({J(Text + 8), Nop}, {Nop}); }, Merge, {},
                      "10000001"}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Calls, Placement,
    ::testing::Values(
        PlacementCase{"IntoAnotherJoinBlock", [] { return TwoFunctions({Jal(Text + 8), Nop}, {Nop}); }, Join,
                      {"f calls g (9D000008) in another block (the word 0F400002 at 9D000000): " +
                       std::string(BetweenBlocks)}},
        PlacementCase{"IntoAHelperInTheSameBlock",
                      [] {
                          return ElfWriter()
                              .Text(Text, {Nop, Nop, Jal(Text), Nop})
                              .Function("helper", Text, testing::LocalFunction)
                              .Function("f", Text + 8)
                              .Build();
                      },
                      Join, {"the 2 words of .text before f open its block"}, "0411FFFD"},
        PlacementCase{"IntoMainLeftOut",
                      [] {
                          return ElfWriter()
                              .Text(Text, {Jal(Text + 8), Nop, Nop})
                              .Function("f", Text)
                              .Function("main", Text + 8)
                              .Build();
                      },
                      Join, {"f calls main (9D000008) outside every block"}},
        PlacementCase{"AnywhereInMerge", [] { return TwoFunctions({Jal(Text + 8), Nop}, {Nop}); }, Merge, {}},
        PlacementCase{"RewrittenButOutOfText", [] { return OneFunction({Jal(Text + 0x100), Nop}); }, Merge,
                      {"f calls 9D000100 (the word 0F400040 at 9D000000), which lies outside .text: the relative "
                       "branch that replaces the call lands outside the block"},
                      "0411003F"},
        PlacementCase{"OutOfTheRegionStaysAbsolute", [] { return OneFunction({Jal(0x9FC00010), Nop}); }, Join,
                      {"f calls 9FC00010 (the word 0FF00004 at 9D000000), which stays an absolute call: its target "
                       "lies outside .text, and the call reaches it only while the block runs in the same 256 MiB "
                       "region"},
                      "0FF00004"}),
    [](const auto& info) { return std::string(info.param.Name); });

// main at the first word, two words long by its st_size, two words of
// padding, then `tail`.
Bytes MainFirst(const std::vector<std::uint32_t>& padding, const std::function<void(ElfWriter&)>& tail,
                std::vector<std::uint32_t> tailWords)
{
    ElfWriter writer;
    writer.Text(Text, Concat({{0x03E00008, Nop}, padding, tailWords}))
        .Function("main", Text, testing::GlobalFunction, 8);
    tail(writer);
    return writer.Build();
}

INSTANTIATE_TEST_SUITE_P(
    AfterMain, Placement,
    ::testing::Values(
        PlacementCase{"HelperOpensTheNextBlock",
                      [] {
                          return MainFirst({Nop, Nop},
                                           [](ElfWriter& w) {
                                               w.Function("helper", Text + 16, testing::LocalFunction)
                                                   .Function("foo", Text + 24);
                                           },
                                           {0x11, 0x12, 0x21, 0x22});
                      },
                      Join,
                      {"the 2 words of .text after main, from helper at 9D000010, open foo's block; its entry point "
                       "is at offset 00000002"},
                      "CFunction foo\r\n    00000002\r\n    00000011 00000012 \r\n    00000021 00000022 \r\n"},
        PlacementCase{"MergeKeepsEverythingAfterMain",
                      [] {
                          return MainFirst({Nop, Nop},
                                           [](ElfWriter& w) {
                                               w.Function("helper", Text + 16, testing::LocalFunction)
                                                   .Function("foo", Text + 24);
                                           },
                                           {0x11, 0x12, 0x21, 0x22});
                      },
                      Merge, {}, "00000011 00000012 \r\n    'foo"},
        PlacementCase{"HelperLastIsLeftOutWithAWarning",
                      [] {
                          return ElfWriter()
                              .Text(Text, {0x21, 0x22, 0x03E00008, Nop, 0x11, 0x12})
                              .Function("foo", Text)
                              .Function("main", Text + 8, testing::GlobalFunction, 8)
                              .Function("helper", Text + 16, testing::WeakFunction)
                              .Build();
                      },
                      Join,
                      {"the 2 words of .text after main, from helper at 9D000010, were left out: no listed function "
                       "follows to hold them"}},
        PlacementCase{"StrippedCodeAfterMainIsNamed",
                      [] { return MainFirst({0x11, 0x12}, [](ElfWriter& w) { w.Function("foo", Text + 16); }, {0x21}); },
                      Join,
                      {"the 2 words from 9D000008, past the end of main that its st_size gives, are not all zero"},
                      "CFunction foo\r\n    00000000\r\n    00000021 \r\n"},
        PlacementCase{"ZeroPaddingAfterMainIsQuiet",
                      [] { return MainFirst({Nop, Nop}, [](ElfWriter& w) { w.Function("foo", Text + 16); }, {0x21}); },
                      Join, {}, "CFunction foo\r\n    00000000\r\n    00000021 \r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    FixedAddresses, Placement,
    ::testing::Values(
        PlacementCase{"ReadOnlyData",
                      [] {
                          return WithSections({LuiV0(0x9D01), Nop},
                                              [](ElfWriter& w) { w.Section(".rodata", 0x9D010000, Bytes(16)); });
                      },
                      Join,
                      {"f builds an address in 9D010000 to 9D01FFFF, where .rodata lies (the word 3C029D01 at 9D000000): what "
                       "lies there does not "
                       "travel with the block"}},
        PlacementCase{"UninitialisedData",
                      [] {
                          return WithSections({LuiV0(0xA000)},
                                              [](ElfWriter& w) { w.Uninitialised(".bss", 0xA0000100, 0x100); });
                      },
                      Merge, {"builds an address in A0000000 to A000FFFF, where .bss lies"}},
        PlacementCase{"EverySectionOfThePageIsNamed",
                      [] {
                          return WithSections({LuiV0(0xA000)}, [](ElfWriter& w) {
                              w.Section(".data", 0xA0000000, Bytes(16), elf::SHT_PROGBITS,
                                        elf::SHF_ALLOC | elf::SHF_WRITE)
                                  .Uninitialised(".bss", 0xA0000010, 0x100);
                          });
                      },
                      Join, {"where .data, .bss lie"}},
        PlacementCase{"FunctionPointer", [] { return OneFunction({LuiV0(0x9D00), Nop}); }, Join,
                      {"builds an address in 9D000000 to 9D00FFFF, where .text lies"}},
        PlacementCase{"DeviceRegisterIsMeant",
                      [] {
                          return WithSections({LuiV0(0xBF88), Nop},
                                              [](ElfWriter& w) { w.Section(".rodata", 0x9D010000, Bytes(16)); });
                      },
                      Join, {}},
        PlacementCase{"LinkersNotesAreNotData",
                      [] {
                          return WithSections({LuiV0(0x9D02)}, [](ElfWriter& w) {
                              w.Section(".MIPS.abiflags", 0x9D020000, Bytes(24)).Section(".reginfo", 0x9D020018,
                                                                                          Bytes(24));
                          });
                      },
                      Join, {}},
        PlacementCase{"UnallocatedSectionIsNotData",
                      [] {
                          return WithSections({LuiV0(0x0000)}, [](ElfWriter& w) {
                              w.Section(".comment", 0, Bytes(16), elf::SHT_PROGBITS, 0);
                          });
                      },
                      Join, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    GlobalPointer, Placement,
    ::testing::Values(
        PlacementCase{"LoadStoreAndAddiu", [] { return OneFunction({0x8F820010, 0xAF820014, 0x27848000}); }, Merge,
                      {"f reaches memory through $gp (the word 8F820010 at 9D000000): $gp is not this code's on the "
                       "device; build with -G0",
                       "(the word AF820014 at 9D000004)", "(the word 27848000 at 9D000008)"}},
        PlacementCase{"StackIsFine", [] { return OneFunction({0x8FA20010, 0xAFA20014, 0x27BDFFE0}); }, Merge, {}},
        PlacementCase{"GpAsAnOrdinaryOperandIsFine", [] { return OneFunction({0x0380102D}); }, Merge, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    BlockNames, Placement,
    ::testing::Values(
        PlacementCase{"MergeNamedAfterAFileWithASpace", [] { return OneFunction({Nop}); }, Merge,
                      {"the block name \"my prog\" is not a BASIC name (a letter, then letters, digits or _): the "
                       "interpreter refuses the block"},
                      "CFunction my prog\r\n", "my prog"},
        PlacementCase{"JoinFunctionWithALetterOutsideAscii",
                      [] { return ElfWriter().Text(Text, {Nop}).Function("caf\xE9", Text).Build(); }, Join,
                      {"the block name \"caf\xC3\xA9\" is not a BASIC name"}},
        PlacementCase{"LettersDigitsAndUnderscore",
                      [] { return ElfWriter().Text(Text, {Nop}).Function("lcd_Put2", Text).Build(); }, Join, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FatalWarnings, DeliverNothing)
{
    const auto bytes = TwoFunctions({Jal(Text + 8), Nop}, {Nop});
    testing::FakePlatform platform;
    const auto report = ConvertSourceBytes(bytes, Join, {"obj.elf", "", "demo"}, platform.Seams(), {true, {}});
    EXPECT_EQ(report.Outcome, RunOutcome::WarningsWereFatal);
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_EQ(report.Problems[0].Level, Severity::Warning);
    EXPECT_EQ(report.Problems[1].Text, "warnings are errors in this run, so nothing was written");
    EXPECT_FALSE(platform.Clip.Text);
    EXPECT_EQ(platform.Listing.Lines.back(), DiagnosticListingLine(report.Problems[1]));
}

TEST(FatalWarnings, RunWithoutWarningsIsDelivered)
{
    const auto bytes = TwoFunctions({Jal(Text + 8), Nop}, {Nop});
    testing::FakePlatform platform;
    const auto report = ConvertSourceBytes(bytes, Merge, {"obj.elf", "", "demo"}, platform.Seams(), {true, {}});
    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    EXPECT_TRUE(report.Problems.empty());
    EXPECT_TRUE(platform.Clip.Text);
}

} // namespace
} // namespace divevavavozo
