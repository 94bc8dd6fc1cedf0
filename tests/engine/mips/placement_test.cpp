// What will not run where the interpreter loads a block: jumps made
// relative, helpers after main kept, and a warning for what cannot be made
// to run. Each case is an object written word by word.

#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"
#include "tests/support/wordcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// Assembles small MIPS32 objects in memory, converts them and compares diagnostics, verdicts and a
// piece of the written block with what is expected. A PlacementCase carries a function that builds
// its object; the Placement test calls it, converts the bytes and takes off the closing summary
// before it matches the lines one by one. Most objects are linked at Text, so the addresses and
// branch offsets in the expected strings follow from word positions. The plain tests further down
// cover verdict order, repeated reasons and large objects, and FatalWarnings covers runs that a
// warning stops.
constexpr std::uint32_t Text = 0x9D000000;
constexpr std::uint32_t Nop = 0;

// The word holds bits 2 to 27 of the target. The top four bits are lost, and the processor takes
// them from the address of the delay slot, so the same word lands elsewhere in another 256 MiB
// region. J(0x9D000000) gives 0x0B400000.
constexpr std::uint32_t J(std::uint32_t target)
{
    return 0x08000000u | ((target >> 2) & 0x03FFFFFFu);
}

// The target field is the same as in J, under opcode 3: Jal(0x9D000008) gives 0x0F400002. The
// expected warnings quote such words as they stood before any rewriting.
constexpr std::uint32_t Jal(std::uint32_t target)
{
    return 0x0C000000u | ((target >> 2) & 0x03FFFFFFu);
}

// LUI into $v0. The argument has to fit in 16 bits, since it is ORed in without a mask:
// LuiV0(0x9D01) gives 0x3C029D01.
constexpr std::uint32_t LuiV0(std::uint32_t upper)
{
    return 0x3C020000u | upper;
}

// Lines must match the problems in number and order, each as a substring. A new warning in the
// converter therefore breaks the cases whose objects set it off, even if their old lines are still
// given.
struct PlacementCase {
    const char* Name;
    // Held as a function so that the object is built when its case runs, not when the list of
    // cases is made.
    std::function<Bytes()> Object;
    ConversionMode Mode;
    // A part of each line the run gives, in order, but for the closing one:
    // "warning: ..." or "note: ...", with the fix.
    std::vector<std::string> Lines;
    // Left at its default it asks nothing of the output, because a search for an empty string
    // succeeds at position 0.
    std::string InText = {}; // a part of the text
    std::string BaseName = "demo";
    // The functions that cannot run where their blocks are loaded, which the
    // closing line names; every other one of the verdicts runs.
    std::vector<std::string> CannotRun = {};
};

// Keeps the failure output to the name of the case, where GoogleTest would otherwise dump the
// bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::string All(const Diagnostics& problems)
{
    std::string all;
    for (const auto& problem : problems)
        all += DiagnosticText(problem) + "\n";
    return all;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// The checks go from the outcome to the verdicts, then to the lines and the output. The failing
// functions are gathered from the verdicts, and the closing summary is held against the same list,
// so both must give the same names in the same order.
TEST_P(Placement, WarnsOfWhatWillNotRun)
{
    const auto& c = GetParam();
    const auto converted = Convert(c.Object(), c.Mode, c.BaseName);
    ASSERT_EQ(converted.Report.Outcome, RunOutcome::Converted);
    // A copy, because the closing summary is popped off below while the report stays const.
    Diagnostics problems = converted.Report.Problems;
    std::vector<std::string> cannotRun;
    for (const auto& verdict : converted.Report.Functions) {
        // Verdict and reasons must agree in both directions: a function that runs has no reason,
        // and one that cannot run has at least one.
        EXPECT_EQ(verdict.Runs, verdict.Reasons.empty()) << verdict.Name;
        if (!verdict.Runs)
            cannotRun.emplace_back(verdict.Name);
    }
    EXPECT_EQ(cannotRun, c.CannotRun) << All(problems);
    // A summary is expected only when some function cannot run. In a case without failures nothing
    // is popped, so an unexpected summary makes the count below too large.
    if (!c.CannotRun.empty()) {
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.back().Kind, DiagnosticKind::Summary);
        EXPECT_EQ(problems.back().Functions, c.CannotRun);
        problems.pop_back();
    }
    // Fatal, because the loop uses the positions of the problems to index c.Lines.
    ASSERT_EQ(problems.size(), c.Lines.size()) << All(problems);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(DiagnosticText(problems[i]).find(c.Lines[i]), std::string::npos) << DiagnosticText(problems[i]);
        EXPECT_EQ(problems[i].File, "obj.elf");
    }
    EXPECT_NE(OutputOf(converted).find(c.InText), std::string::npos) << OutputOf(converted);
}

constexpr auto Join = ConversionMode::Join;
constexpr auto Merge = ConversionMode::Merge;

// f at the first word, g after it.
Bytes TwoFunctions(const std::vector<std::uint32_t>& f, const std::vector<std::uint32_t>& g)
{
    // The address of g follows from the length of f: with two words in f, g lies at Text + 8, the
    // target that several cases jump to or call.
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

// The callback gets the writer once .text and f are in place, so a case adds just the sections
// that its LUI should or should not reach.
Bytes WithSections(const std::vector<std::uint32_t>& words, const std::function<void(ElfWriter&)>& sections)
{
    ElfWriter writer;
    writer.Text(Text, words).Function("f", Text);
    sections(writer);
    return writer.Build();
}

constexpr const char* BetweenBlocks = "which its block cannot carry: no function symbol owns that code";

// A branch offset counts words from the one after the branch. In BackIsRelative the jump is word 2
// and its target word 0, so the offset is 0 - 3 = -3 and the word 1000FFFD. In ForwardIsRelative
// the jump is word 0 and its target word 4, so 4 - 1 = 3 gives 10000003. Where the copy of g
// follows the two words of f, the jump to it needs 2 - 1 = 1.
INSTANTIATE_TEST_SUITE_P(
    Jumps, Placement,
    ::testing::Values(
        PlacementCase{"BackIsRelative", [] { return OneFunction({Nop, Nop, J(Text)}); }, Merge, {}, "1000FFFD \r\n"},
        PlacementCase{"ForwardIsRelative", [] { return OneFunction({J(Text + 16), Nop, Nop, Nop, Nop}); }, Join, {},
                      "    10000003 00000000"},
        PlacementCase{"OutsideTextStays", [] { return OneFunction({J(0x9FC00010), Nop}); }, Merge,
                      {"warning: f jumps to 9FC00010 (the word 0BF00004 at 9D000000), which stays an absolute jump: "
                       "its target lies outside .text, and the jump reaches it only while the block runs in the same "
                       "256 MiB region; call code outside the object through an address passed in from BASIC"},
                      "0BF00004 ", "demo", {"f"}},
        PlacementCase{"OutOfReachStays",
                      [] {
                          // A branch reaches back 32768 words at most. With 0x8002 words in front
                          // of the jump, the offset to the first would be 0 - 0x8003 = -32771, so
                          // the absolute word 0B400000 has to stay and f cannot run.
                          auto words = Words(0x8002, 0);
                          words.push_back(J(Text));
                          return OneFunction(words);
                      },
                      Merge, {"its target is too far for a relative branch, so loaded elsewhere the jump still lands at "
                              "the link address; split the object"},
                      "0B400000 \r\n", "demo", {"f"}},
        // In Join the block carries the function it jumps to, and the jump lands on the copy.
        PlacementCase{"IntoAnotherJoinBlockCarriesIt", [] { return TwoFunctions({J(Text + 8), Nop}, {Nop}); }, Join,
                      {}, "    10000001 00000000 00000000 \r\nEnd CFunction"},
        PlacementCase{"IntoAnotherFunctionInMerge", [] { return TwoFunctions({J(Text + 8), Nop}, {Nop}); }, Merge, {},
                      "10000001"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A call becomes a BAL, whose upper half is 0411, with the same offset arithmetic as a jump. Being
// rewritten does not mean that it lands well: in RewrittenButOutOfText the target is word 64 of a
// .text two words long, so 64 - 1 = 0x3F gives 0411003F, and the warning is what tells that the
// branch leaves the block.
INSTANTIATE_TEST_SUITE_P(
    Calls, Placement,
    ::testing::Values(
        PlacementCase{"IntoAnotherJoinBlockCarriesIt", [] { return TwoFunctions({Jal(Text + 8), Nop}, {Nop}); },
                      Join, {}, "    04110001 00000000 00000000 \r\nEnd CFunction"},
        // Code that no function symbol owns cannot be told apart, so it is not carried.
        PlacementCase{"IntoCodeOfNoFunction",
                      [] {
                          // The symbols start at word 2, so words 0 and 1 belong to no function.
                          // In Join they open the block of f, which leaves the target of g's call
                          // in a block other than g's own.
                          return ElfWriter()
                              .Text(Text, {0x03E00008, Nop, Nop, Nop, Jal(Text), Nop})
                              .Function("f", Text + 8)
                              .Function("g", Text + 16)
                              .Build();
                      },
                      Join,
                      {"note: the 2 words of .text before f open its block",
                       "warning: g calls 9D000000 in another block (the word 0F400000 at 9D000010), " +
                           std::string(BetweenBlocks)},
                      "", "demo", {"g"}},
        PlacementCase{"IntoAHelperInTheSameBlock",
                      [] {
                          // helper is local, so it gets no block of its own and lies in front of
                          // f. The call is word 2 and its target word 0, which gives 0 - 3 = -3
                          // and the word 0411FFFD.
                          return ElfWriter()
                              .Text(Text, {Nop, Nop, Jal(Text), Nop})
                              .Function("helper", Text, testing::LocalFunction)
                              .Function("f", Text + 8)
                              .Build();
                      },
                      Join, {"note: the 2 words of .text before f open its block"}, "0411FFFD"},
        PlacementCase{"IntoMainCarriesIt",
                      [] {
                          // main opens no block of its own in Join, yet a call to it must still
                          // land. Its one word is copied behind the two of f, so the offset of the
                          // call is 2 - 1 = 1.
                          return ElfWriter()
                              .Text(Text, {Jal(Text + 8), Nop, Nop})
                              .Function("f", Text)
                              .Function("main", Text + 8)
                              .Build();
                      },
                      Join, {}, "    04110001 00000000 00000000 \r\nEnd CFunction"},
        PlacementCase{"AnywhereInMerge", [] { return TwoFunctions({Jal(Text + 8), Nop}, {Nop}); }, Merge, {}},
        PlacementCase{"RewrittenButOutOfText", [] { return OneFunction({Jal(Text + 0x100), Nop}); }, Merge,
                      {"warning: f calls 9D000100 (the word 0F400040 at 9D000000), which lies outside .text: the "
                       "relative branch that replaces the call lands outside the block; link every function into "
                       ".text"},
                      "0411003F", "demo", {"f"}},
        PlacementCase{"OutOfTheRegionStaysAbsolute", [] { return OneFunction({Jal(0x9FC00010), Nop}); }, Join,
                      {"warning: f calls 9FC00010 (the word 0FF00004 at 9D000000), which stays an absolute call: its "
                       "target lies outside .text, and the call reaches it only while the block runs in the same 256 "
                       "MiB region"},
                      "0FF00004", "demo", {"f"}},
        PlacementCase{"IntoTextOutOfTheRegionStaysAbsolute",
                      [] {
                          // The target is g, inside .text, but 0x9D400008 encodes as 0F500002,
                          // which does not match the pattern 0F4xxxxx of the calls that are
                          // rewritten. Lying inside .text is therefore not enough.
                          return ElfWriter()
                              .Text(0x9D400000, {Jal(0x9D400008), Nop, Nop})
                              .Function("f", 0x9D400000)
                              .Function("g", 0x9D400008)
                              .Build();
                      },
                      Merge,
                      {"warning: f calls g (9D400008) (the word 0F500002 at 9D400000), which stays an absolute call: "
                       "only calls into the 1 MiB of .text's start (words 0F4xxxxx) are made relative; link .text at "
                       "0x9D000000"},
                      "0F500002", "demo", {"f"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// main at the first word, two words long by its st_size, two words of
// padding, then `tail`.
Bytes MainFirst(const std::vector<std::uint32_t>& padding, const std::function<void(ElfWriter&)>& tail,
                std::vector<std::uint32_t> tailWords)
{
    // The st_size of 8 covers just the first two words, so the padding lies past the end that main
    // claims. With two words of padding the tail starts at Text + 16.
    ElfWriter writer;
    writer.Text(Text, Concat({{0x03E00008, Nop}, padding, tailWords}))
        .Function("main", Text, testing::GlobalFunction, 8);
    tail(writer);
    return writer.Build();
}

// What follows main is treated in three ways. Code under a symbol opens the block of the next
// listed function, or is left out with a note. Words without a symbol that are not all zero get a
// warning, which blames no function, so CannotRun stays empty. Zero padding passes without a line.
INSTANTIATE_TEST_SUITE_P(
    AfterMain, Placement,
    ::testing::Values(
        PlacementCase{"HelperOpensTheNextBlock",
                      [] {
                          // The two words of helper are written in front of foo, so the entry
                          // offset of foo is 2, counted in words. The zero padding between main
                          // and helper does not get into the block.
                          return MainFirst({Nop, Nop},
                                           [](ElfWriter& w) {
                                               w.Function("helper", Text + 16, testing::LocalFunction)
                                                   .Function("foo", Text + 24);
                                           },
                                           {0x11, 0x12, 0x21, 0x22});
                      },
                      Join,
                      {"note: the 2 words of .text after main, from helper at 9D000010, open foo's block; its entry "
                       "point is at offset 00000002"},
                      "CFunction foo\r\n    00000002\r\n    00000011 00000012 \r\n    00000021 00000022 \r\n"},
        PlacementCase{"MergeKeepsEverythingAfterMain",
                      [] {
                          // In Merge the same object goes into one block in its own order, so
                          // there is nothing to report. The expected piece shows the words of
                          // helper directly before the line that names foo.
                          return MainFirst({Nop, Nop},
                                           [](ElfWriter& w) {
                                               w.Function("helper", Text + 16, testing::LocalFunction)
                                                   .Function("foo", Text + 24);
                                           },
                                           {0x11, 0x12, 0x21, 0x22});
                      },
                      Merge, {}, "00000011 00000012 \r\n    'foo"},
        PlacementCase{"HelperLastIsLeftOutWithANote",
                      [] {
                          // Here foo comes first and no listed function follows helper, so Join
                          // has no block to put its words in. The symbol is weak, and it does not
                          // get a block of its own either.
                          return ElfWriter()
                              .Text(Text, {0x21, 0x22, 0x03E00008, Nop, 0x11, 0x12})
                              .Function("foo", Text)
                              .Function("main", Text + 8, testing::GlobalFunction, 8)
                              .Function("helper", Text + 16, testing::WeakFunction)
                              .Build();
                      },
                      Join,
                      {"note: the 2 words of .text after main, from helper at 9D000010, were left out: no listed "
                       "function follows to hold them; a block whose code calls them carries a copy"}},
        PlacementCase{"StrippedCodeAfterMainIsNamed",
                      [] { return MainFirst({0x11, 0x12}, [](ElfWriter& w) { w.Function("foo", Text + 16); }, {0x21}); },
                      Join,
                      {"warning: the 2 words from 9D000008, past the end of main that its st_size gives, are not all "
                       "zero"},
                      "CFunction foo\r\n    00000000\r\n    00000021 \r\n"},
        PlacementCase{"ZeroPaddingAfterMainIsQuiet",
                      [] { return MainFirst({Nop, Nop}, [](ElfWriter& w) { w.Function("foo", Text + 16); }, {0x21}); },
                      Join, {}, "CFunction foo\r\n    00000000\r\n    00000021 \r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A LUI alone fixes an address to within 64 KiB, so the warning names that range and the sections
// that meet it. The advice depends on what lies there: constants, variables or code. The last
// three cases hold the other side, where the same instruction must stay quiet.
INSTANTIATE_TEST_SUITE_P(
    FixedAddresses, Placement,
    ::testing::Values(
        PlacementCase{"ReadOnlyData",
                      [] {
                          // Upper half 0x9D01 with a signed 16-bit offset reaches from 0x9D010000
                          // - 0x8000 = 0x9D008000 to 0x9D010000 + 0x7FFF = 0x9D017FFF, and .rodata
                          // starts in the middle of that.
                          return WithSections({LuiV0(0x9D01), Nop},
                                              [](ElfWriter& w) { w.Section(".rodata", 0x9D010000, Bytes(16)); });
                      },
                      Join,
                      {"warning: f builds an address in 9D008000 to 9D017FFF, where .rodata lies (the word 3C029D01 at "
                       "9D000000): likely a string constant, a const table or a switch table, which does not travel "
                       "with the block, and the address does not move with it; link with -Wl,-q so that read-only "
                       "data can travel with the block, or pass the data in from BASIC through an argument (for a "
                       "switch, build with -fno-jump-tables -fno-tree-switch-conversion)"},
                      "", "demo", {"f"}},
        PlacementCase{"UninitialisedData",
                      [] {
                          // The low end is 0xA0000000 - 0x8000 = 0x9FFF8000, so the range begins
                          // below the region that .bss lies in. The section has no contents in the
                          // file and has to be found by address and size.
                          return WithSections({LuiV0(0xA000)},
                                              [](ElfWriter& w) { w.Uninitialised(".bss", 0xA0000100, 0x100); });
                      },
                      Merge,
                      {"builds an address in 9FFF8000 to A0007FFF, where .bss lies (the word 3C02A000 at 9D000000): "
                       "likely a global or static variable, which does not travel with the block, and the address "
                       "does not move with it; keep the value in a local variable, or pass it in from BASIC by "
                       "reference"},
                      "", "demo", {"f"}},
        PlacementCase{"EverySectionOfThePageIsNamed",
                      [] {
                          // Both sections lie in the range of the one LUI. That word cannot tell
                          // which of them is meant, so a single warning names both.
                          return WithSections({LuiV0(0xA000)}, [](ElfWriter& w) {
                              w.Section(".data", 0xA0000000, Bytes(16), elf::SHT_PROGBITS,
                                        elf::SHF_ALLOC | elf::SHF_WRITE)
                                  .Uninitialised(".bss", 0xA0000010, 0x100);
                          });
                      },
                      Join, {"where .data, .bss lie"}, "", "demo", {"f"}},
        PlacementCase{"FunctionPointer", [] { return OneFunction({LuiV0(0x9D00), Nop}); }, Join,
                      {"builds an address in 9CFF8000 to 9D007FFF, where .text lies (the word 3C029D00 at 9D000000): "
                       "likely a function's address, which does not travel with the block, and the address does not "
                       "move with it; call functions by name, not through their addresses"},
                      "", "demo", {"f"}},
        PlacementCase{"DeviceRegisterIsMeant",
                      [] {
                          // This LUI reaches 0xBF878000 to 0xBF887FFF, where the object has no
                          // section. The .rodata is there to show that a section elsewhere does
                          // not set off the warning.
                          return WithSections({LuiV0(0xBF88), Nop},
                                              [](ElfWriter& w) { w.Section(".rodata", 0x9D010000, Bytes(16)); });
                      },
                      Join, {}},
        PlacementCase{"LinkersNotesAreNotData",
                      [] {
                          // Both sections do lie within 0x9D018000 to 0x9D027FFF, so the run is
                          // quiet because they are not program data, not because the LUI misses
                          // them.
                          return WithSections({LuiV0(0x9D02)}, [](ElfWriter& w) {
                              w.Section(".MIPS.abiflags", 0x9D020000, Bytes(24)).Section(".reginfo", 0x9D020018,
                                                                                          Bytes(24));
                          });
                      },
                      Join, {}},
        PlacementCase{"UnallocatedSectionIsNotData",
                      [] {
                          // The section has address 0 but no SHF_ALLOC flag, so it is not loaded
                          // and its address means nothing at run time. If the flag were ignored, a
                          // LUI of 0 would seem to point into it.
                          return WithSections({LuiV0(0x0000)}, [](ElfWriter& w) {
                              w.Section(".comment", 0, Bytes(16), elf::SHT_PROGBITS, 0);
                          });
                      },
                      Join, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Register 28 as the base of a load, a store or an ADDIU is reported word by word, hence three
// lines for one function. The same three instructions on register 29, the stack pointer, must stay
// quiet. So must 0380102D, which merely reads register 28 as an operand and adds no offset to it.
INSTANTIATE_TEST_SUITE_P(
    GlobalPointer, Placement,
    ::testing::Values(
        PlacementCase{"LoadStoreAndAddiu", [] { return OneFunction({0x8F820010, 0xAF820014, 0x27848000}); }, Merge,
                      {"warning: f reaches memory through $gp (the word 8F820010 at 9D000000): $gp is not this code's "
                       "on the device; build with -G0, so that small global and static variables are not reached "
                       "through $gp",
                       "(the word AF820014 at 9D000004)", "(the word 27848000 at 9D000008)"},
                      "", "demo", {"f"}},
        PlacementCase{"StackIsFine", [] { return OneFunction({0x8FA20010, 0xAFA20014, 0x27BDFFE0}); }, Merge, {}},
        PlacementCase{"GpAsAnOrdinaryOperandIsFine", [] { return OneFunction({0x0380102D}); }, Merge, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// In Merge the block is named after the destination, in Join after the function, so the advice
// differs. A bad name counts as a reason against the function itself, however sound its code,
// because the interpreter would refuse the whole block.
INSTANTIATE_TEST_SUITE_P(
    BlockNames, Placement,
    ::testing::Values(
        PlacementCase{"MergeNamedAfterAFileWithASpace", [] { return OneFunction({Nop}); }, Merge,
                      {"warning: the block name \"my prog\" is not a BASIC name (a letter, then letters, digits or _): "
                       "the interpreter refuses the block; choose a destination whose name up to its first dot is a "
                       "BASIC name"},
                      "CFunction my prog\r\n", "my prog", {"f"}},
        PlacementCase{"JoinFunctionWithALetterOutsideAscii",
                      [] { return ElfWriter().Text(Text, {Nop}).Function("caf\xC3\xA9", Text).Build(); }, Join,
                      {"the block name \"caf\xC3\xA9\" is not a BASIC name (a letter, then letters, digits or _): the "
                       "interpreter refuses the block; rename the function"},
                      "", "demo", {"caf\xC3\xA9"}},
        PlacementCase{"LettersDigitsAndUnderscore",
                      [] { return ElfWriter().Text(Text, {Nop}).Function("lcd_Put2", Text).Build(); }, Join, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A LUI H followed by 16-bit signed offsets reaches H x 65536 - 32768 to
// H x 65536 + 32767, whichever 64 KiB the section lies in.
Bytes LuiNear(std::uint32_t upper, std::uint32_t section, std::uint32_t size, bool uninitialised = false)
{
    // An uninitialised section is given by address and size alone, so the reach is checked for
    // sections with and without contents in the file.
    return WithSections({LuiV0(upper), Nop}, [=](ElfWriter& w) {
        if (uninitialised)
            w.Uninitialised(".bss", section, size);
        else
            w.Section(".rodata", section, Bytes(size));
    });
}

// Cases in pairs hold both ends of the range of upper half 0x9D01. Sixteen bytes at 0x9D007FF0 end
// at 0x9D007FFF, one address too low, and a single byte at 0x9D017FFF is the last one inside.
// 0x9D018000 is already out of reach and belongs to upper half 0x9D02. In the wrapping case the
// range runs from 0xFFFF8000 to 0x00007FFF: its low end is the larger number, so a plain test for
// lying between the two ends would find nothing.
INSTANTIATE_TEST_SUITE_P(
    Reach, Placement,
    ::testing::Values(
        PlacementCase{"UpperHalfOfThePageBelow", [] { return LuiNear(0x9D01, 0x9D008100, 16); }, Join,
                      {"f builds an address in 9D008000 to 9D017FFF, where .rodata lies (the word 3C029D01"}, "",
                      "demo", {"f"}},
        PlacementCase{"LowestAddressReached", [] { return LuiNear(0x9D01, 0x9D008000, 4); }, Join,
                      {"where .rodata lies"}, "", "demo", {"f"}},
        PlacementCase{"JustBelowTheReach", [] { return LuiNear(0x9D01, 0x9D007FF0, 16); }, Join, {}},
        PlacementCase{"HighestAddressReached", [] { return LuiNear(0x9D01, 0x9D017FFF, 1); }, Join,
                      {"where .rodata lies"}, "", "demo", {"f"}},
        PlacementCase{"JustAboveTheReach", [] { return LuiNear(0x9D01, 0x9D018000, 16); }, Join, {}},
        PlacementCase{"ReachedFromThePageAbove", [] { return LuiNear(0x9D02, 0x9D018000, 16); }, Join,
                      {"f builds an address in 9D018000 to 9D027FFF, where .rodata lies"}, "", "demo", {"f"}},
        PlacementCase{"UninitialisedDataInTheUpperHalf", [] { return LuiNear(0xA001, 0xA0008000, 64, true); }, Merge,
                      {"f builds an address in A0008000 to A0017FFF, where .bss lies"}, "", "demo", {"f"}},
        PlacementCase{"WrapsAtTheTopOfTheAddressSpace", [] { return LuiNear(0x0000, 0xFFFF8000, 16); }, Merge,
                      {"f builds an address in FFFF8000 to 00007FFF, where .rodata lies"}, "", "demo", {"f"}}),
    [](const auto& info) { return std::string(info.param.Name); });

constexpr std::uint32_t LuiRodata = 0x3C029D01; // with .rodata at 9D010000

// Takes the writer by value, so a case can pass a chain of calls or move a writer in, and adds the
// section that LuiRodata points to.
Bytes WithRodata(ElfWriter writer)
{
    return writer.Section(".rodata", 0x9D010000, Bytes(16)).Build();
}

// f0 builds an address in .rodata; each next one calls the one before.
Bytes Chain(int length)
{
    // A function here is three words, or 12 bytes, so function i starts at Text + 12 * i and calls
    // Text + 12 * (i - 1). Only f0 has a fault of its own; the calls stay within .text and can be
    // made relative, so the others fail through their callee alone.
    std::vector<std::uint32_t> words{LuiRodata, 0x03E00008, Nop};
    for (int i = 1; i < length; ++i)
        words.insert(words.end(), {Jal(Text + 12 * static_cast<std::uint32_t>(i - 1)), Nop, 0x03E00008});
    ElfWriter writer;
    writer.Text(Text, words);
    for (int i = 0; i < length; ++i)
        writer.Function("f" + std::to_string(i), Text + 12 * static_cast<std::uint32_t>(i));
    return WithRodata(std::move(writer));
}

// This is the wording of a reason, as the lines about callers quote it. The warning about the LUI
// itself is worded differently and gives the range.
const std::string InRodata = "builds an address in .rodata (a string constant, a const table or a switch table)";

// A function whose own words are fine still fails if something it calls or jumps to fails, and its
// line spells out the path. Warnings about a function's own words come first, then the lines of
// those that fail through others. Long paths are cut: the line of f5 names f4, f3 and f2, and the
// two calls left, from f2 to f1 and from f1 to f0, are just counted.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, Placement,
    ::testing::Values(
        PlacementCase{"CallersOfAFunctionThatCannotRun", [] { return Chain(3); }, Merge,
                      {"warning: f0 builds an address in 9D008000 to 9D017FFF",
                       "warning: f1 cannot run where its block is loaded: it calls f0, which " + InRodata +
                           "; make f0 run where it is loaded first (see its warnings)",
                       "warning: f2 cannot run where its block is loaded: it calls f1, which calls f0, which " +
                           InRodata},
                      "", "demo", {"f0", "f1", "f2"}},
        PlacementCase{"ALongChainIsCounted", [] { return Chain(6); }, Merge,
                      {"f0 builds", "f1 cannot run", "f2 cannot run", "f3 cannot run", "f4 cannot run",
                       "f5 cannot run where its block is loaded: it calls f4, which calls f3, which calls f2, which "
                       "through 2 more calls reaches f0, which " +
                           InRodata},
                      "", "demo", {"f0", "f1", "f2", "f3", "f4", "f5"}},
        PlacementCase{"TailJumpToAFunctionThatCannotRun",
                      [] {
                          // g reaches f by J and not by JAL, so the reason has to say that it
                          // jumps. The jump itself can be made relative, and g fails only because
                          // f does.
                          return WithRodata(ElfWriter()
                                                .Text(Text, {LuiRodata, 0x03E00008, Nop, J(Text), Nop})
                                                .Function("f", Text)
                                                .Function("g", Text + 12));
                      },
                      Merge, {"f builds", "g cannot run where its block is loaded: it jumps to f, which " + InRodata},
                      "", "demo", {"f", "g"}},
        PlacementCase{"RecursionThatRuns",
                      [] {
                          // f calls itself and g, and g calls f back, so the search for a failing
                          // callee has to come to an end on a cycle. Neither function has a fault
                          // of its own, so both must come out as able to run.
                          return ElfWriter()
                              .Text(Text, {Jal(Text), Jal(Text + 12), 0x03E00008, Jal(Text), 0x03E00008})
                              .Function("f", Text)
                              .Function("g", Text + 12)
                              .Build();
                      },
                      Merge, {}},
        PlacementCase{"JoinCallerThroughTheHelperInItsBlock",
                      [] {
                          // The LUI is in helper, which is local and shares the block of f. Its
                          // warning comes first although f has the lower address, because it is
                          // about a word of helper's own. The verdicts keep address order, so
                          // CannotRun starts with f.
                          return WithRodata(ElfWriter()
                                                .Text(Text, {Jal(Text + 12), Nop, 0x03E00008, LuiRodata, 0x03E00008})
                                                .Function("f", Text)
                                                .Function("helper", Text + 12, testing::LocalFunction));
                      },
                      Join,
                      {"helper builds",
                       "f cannot run where its block is loaded: it calls helper, which " + InRodata},
                      "", "demo", {"f", "helper"}},
        PlacementCase{"ThreeWordsAFunctionAndKindThenCounted",
                      [] {
                          // f has five LUI words, of which three are named and two counted. It
                          // ends with its sixth word, so g starts at Text + 24. The LUI of g is
                          // named in full again, which shows that the count does not run on from
                          // f.
                          return WithRodata(ElfWriter()
                                                .Text(Text, {LuiRodata, LuiRodata, LuiRodata, LuiRodata, LuiRodata,
                                                             0x03E00008, LuiRodata, 0x03E00008})
                                                .Function("f", Text)
                                                .Function("g", Text + 24));
                      },
                      Merge,
                      {"(the word 3C029D01 at 9D000000)", "(the word 3C029D01 at 9D000004)",
                       "(the word 3C029D01 at 9D000008)", "warning: and 2 more addresses of the object's sections in f",
                       "g builds an address in 9D008000 to 9D017FFF"},
                      "", "demo", {"f", "g"}},
        PlacementCase{"ManyCallsOfOneCalleeAreCountedInJoin",
                      [] {
                          // The limit of three holds for calls too. The four calls of g lie at
                          // 0x9D000010 to 0x9D00001C; the first three get a line and the last one
                          // is counted.
                          return ElfWriter()
                              .Text(Text, {0x03E00008, Nop, Nop, Nop, Jal(Text), Jal(Text), Jal(Text), Jal(Text), Nop})
                              .Function("f", Text + 8)
                              .Function("g", Text + 16)
                              .Build();
                      },
                      Join,
                      {"note: the 2 words of .text before f open its block",
                       "g calls 9D000000 in another block (the word 0F400000 at 9D000010)", "at 9D000014)",
                       "at 9D000018)", "warning: and 1 more calls into other blocks in g"},
                      "", "demo", {"g"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Position-independent MIPS code expects its own address in $t9 on entry, which is why a stub in
// front of it loads that register.
constexpr std::uint32_t LuiT9 = 0x3C199D00;     // lui t9, 0x9d00
constexpr std::uint32_t AddiuT9 = 0x27390000;   // addiu t9, t9, 0
constexpr std::uint32_t Return = 0x03E00008;    // jr ra

// f calls the stub .pic.g, whose LUI and ADDIU of $t9 build `built` and
// fall into g; `g` is g's code.
Bytes WithStub(std::uint32_t built, std::vector<std::uint32_t> g)
{
    // Words 0 and 1 are f, words 2 and 3 the stub, and g starts at word 4, Text + 16. The LUI is
    // fixed at 0x9D00, and ADDIU sign-extends the low half, so built comes out as given only from
    // 0x9D000000 to 0x9D007FFF.
    return WithRodata(ElfWriter()
                          .Text(Text, Concat({{Jal(Text + 8), Nop, LuiT9, AddiuT9 | (built & 0xFFFF)}, g}))
                          .Function("f", Text)
                          .Function(".pic.g", Text + 8, testing::LocalFunction)
                          .Function("g", Text + 16));
}

// A stub that builds the address right behind itself is quiet: control falls into g wherever the
// block is loaded. With Text + 32 the address is not that of g, so the LUI is reported like
// others. Falling through counts as a jump, so a fault of g reaches f by way of .pic.g. In the
// last case 279C8000 and 0399E021 set up $gp, and with that prologue present the advice for the
// later load changes from -G0 to -mno-abicalls -fno-pic.
INSTANTIATE_TEST_SUITE_P(
    StubsAndGlobalPointer, Placement,
    ::testing::Values(
        PlacementCase{"LibgccCallStubIsQuiet", [] { return WithStub(Text + 16, {Return, Nop}); }, Merge, {}},
        PlacementCase{"StubOfAnotherAddressIsWarned", [] { return WithStub(Text + 32, {Return, Nop}); }, Merge,
                      {".pic.g builds an address in 9CFF8000 to 9D007FFF, where .text lies (the word 3C199D00 at "
                       "9D000008)",
                       "f cannot run where its block is loaded: it calls .pic.g, which builds an address in .text"},
                      "", "demo", {"f", ".pic.g"}},
        PlacementCase{"StubIntoCodeThatCannotRun", [] { return WithStub(Text + 16, {LuiRodata, Return}); }, Merge,
                      {"g builds an address in 9D008000 to 9D017FFF",
                       "f cannot run where its block is loaded: it calls .pic.g, which jumps to g, which " + InRodata,
                       ".pic.g cannot run where its block is loaded: it jumps to g, which " + InRodata},
                      "", "demo", {"f", ".pic.g", "g"}},
        PlacementCase{"AbicallsPrologueNamesItsFlags",
                      [] { return OneFunction({0x3C1C0002, 0x279C8000, 0x0399E021, 0x8F820010, Return}); }, Merge,
                      {"warning: f sets up $gp as -mabicalls code does, from _gp_disp (the word 279C8000 at 9D000004): "
                       "$gp is not this code's on the device; build with -mno-abicalls -fno-pic",
                       "(the word 0399E021 at 9D000008)",
                       "warning: f reaches memory through $gp (the word 8F820010 at 9D00000C): $gp is not this code's "
                       "on the device; build with -mno-abicalls -fno-pic, which reach globals without the global "
                       "offset table"},
                      "", "demo", {"f"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every function with code in a block gets a verdict, a static helper too;
// main only where its words are written, in Merge.
TEST(Verdicts, EveryFunctionWithCodeInABlock)
{
    // f takes two words, helper is the single word at Text + 8, and main starts at Text + 12,
    // which makes main the target of helper's call.
    const auto bytes = ElfWriter()
                           .Text(Text, {Return, Nop, Jal(Text + 12), Return, Nop})
                           .Function("f", Text, testing::GlobalFunction, 8)
                           .Function("helper", Text + 8, testing::LocalFunction)
                           .Function("main", Text + 12)
                           .Build();
    // A mark is added only for an unlisted function or one that cannot run, so a bare name stands
    // for a listed function that runs.
    const auto names = [](const RunReport& report) {
        std::vector<std::string> all;
        for (const auto& verdict : report.Functions)
            all.push_back(std::string(verdict.Name) + (verdict.Listed ? "" : " (static)") + (verdict.Runs ? "" : " cannot run"));
        return all;
    };
    const auto merged = Convert(bytes, Merge);
    EXPECT_EQ(names(merged.Report), (std::vector<std::string>{"f", "helper (static)", "main"}));
    EXPECT_EQ(merged.Report.Functions[0].Size, 8u);
    EXPECT_EQ(merged.Report.Functions[1].Address, Word(Text + 8));
    // In Join f's block carries main, which its helper calls.
    const auto joined = Convert(bytes, Join);
    EXPECT_EQ(names(joined.Report), (std::vector<std::string>{"f", "helper (static)"}));
    // The call in helper lands on that copy of main, so it leaves no reason against helper.
    EXPECT_TRUE(joined.Report.Functions[1].Reasons.empty());
}

// Eleven calls of one callee are one reason.
TEST(Verdicts, EachReasonIsGivenOnce)
{
    // The target lies outside .text, so all eleven jumps stay absolute. The reason gives the
    // target but not the place of the jump, which is why equal targets fall together.
    std::vector<std::uint32_t> calls(11, J(0x9FC00000));
    const auto converted = Convert(TwoFunctions(calls, {Return}), Join);
    ASSERT_FALSE(converted.Report.Functions.empty());
    EXPECT_EQ(converted.Report.Functions[0].Reasons,
              std::vector<std::string>{"keeps an absolute jump to 9FC00000"});
}

// Thousands of functions are judged in shares on several threads: each
// function's lines stay together and in order, as one thread gives them.
TEST(Placement, ManyFunctionsKeepTheirLinesInOrder)
{
    constexpr std::uint32_t Functions = 3000;
    constexpr std::uint32_t Calls = 4; // three named, one counted
    // Four pairs of jump and NOP, then a return with its NOP: 4 * (2 * 4 + 2) = 40 bytes.
    constexpr std::uint32_t Size = 4 * (2 * Calls + 2);
    const auto name = [](std::uint32_t i) { return "f" + std::to_string(i % Functions); };
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < Functions; ++i) {
        // Function i jumps to four different addresses outside .text, so two lines that changed
        // places would show. The remainder wraps at the end: for i = 2999 and k = 1 it is 0, which
        // gives 0x9FC00000.
        for (std::uint32_t k = 1; k <= Calls; ++k)
            words.insert(words.end(), {J(0x9FC00000 + Size * ((i + k) % Functions)), Nop});
        words.insert(words.end(), {0x03E00008, Nop});
    }
    ElfWriter writer;
    writer.Text(Text, words);
    for (std::uint32_t i = 0; i < Functions; ++i)
        writer.Function(name(i), Text + Size * i);
    const auto converted = Convert(writer.Build(), Join, "demo");
    ASSERT_EQ(converted.Report.Outcome, RunOutcome::Converted);

    std::vector<std::string> expected;
    for (std::uint32_t i = 0; i < Functions; ++i) {
        // k stops one short of Calls, because the fourth jump gets no line of its own and is
        // counted in the one after the loop.
        for (std::uint32_t k = 1; k < Calls; ++k) {
            // Room for eight hexadecimal digits and the terminating zero.
            char target[9];
            std::snprintf(target, sizeof target, "%08X", 0x9FC00000 + Size * ((i + k) % Functions));
            expected.push_back(name(i) + " jumps to " + target);
        }
        expected.push_back("and 1 more jumps that stay absolute in " + name(i));
    }
    const Diagnostics& problems = converted.Report.Problems;
    // 3000 functions give four lines each, 12000 in all, and the summary comes on top. The checks
    // are fatal so that one shift in the order does not print thousands of failures.
    ASSERT_EQ(problems.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(problems[i].Text.starts_with(expected[i])) << i << ": " << problems[i].Text;
    EXPECT_EQ(problems.back().Functions.size(), Functions);
}

// Tens of thousands of verdicts are made in shares on several threads: each
// in its function's place, in address order, and the summary names those
// that cannot run in that order too.
TEST(Placement, ManyVerdictsKeepTheirPlaces)
{
    constexpr std::uint32_t Functions = 20000;
    std::vector<std::uint32_t> words;
    ElfWriter writer;
    std::vector<std::string> failing;
    for (std::uint32_t i = 0; i < Functions; ++i) {
        // f0 and every third function after it keep an absolute jump, so 6667 of the 20000 fail.
        // Names and addresses show a verdict in the wrong place, and this pattern shows a result
        // paired with the wrong function.
        const bool runs = i % 3 != 0;
        // Both forms are two words long, which keeps function i at Text + 8 * i.
        words.insert(words.end(), {runs ? 0x03E00008u : J(0x9FC00000), Nop});
        writer.Function("f" + std::to_string(i), Text + 8 * i);
        if (!runs)
            failing.push_back("f" + std::to_string(i));
    }
    writer.Text(Text, words);
    const auto converted = Convert(writer.Build(), Merge, "demo");
    ASSERT_EQ(converted.Report.Outcome, RunOutcome::Converted);
    const auto& verdicts = converted.Report.Functions;
    ASSERT_EQ(verdicts.size(), Functions);
    for (std::uint32_t i = 0; i < Functions; ++i) {
        const auto& verdict = verdicts[i];
        ASSERT_EQ(verdict.Name, "f" + std::to_string(i));
        ASSERT_EQ(verdict.Address, Word(Text + 8 * i)) << verdict.Name;
        ASSERT_EQ(verdict.Runs, i % 3 != 0) << verdict.Name;
        ASSERT_EQ(verdict.Reasons.empty(), verdict.Runs) << verdict.Name;
        ASSERT_EQ(verdict.Block, "demo") << verdict.Name;
    }
    ASSERT_FALSE(converted.Report.Problems.empty());
    // The list in the summary has to hold all 6667 names, in the order in which the functions were
    // added.
    EXPECT_EQ(converted.Report.Problems.back().Functions, failing);
}

// With warnings made errors a run that warns delivers nothing; a note
// changes nothing at run time, so it stops nothing.
constexpr const char* StaysAbsolute =
    "which stays an absolute jump: its target lies outside .text, and the jump reaches it only while the block runs "
    "in the same 256 MiB region; call code outside the object through an address passed in from BASIC";

// Problems, the end of the listing and the verdicts are compared for equality, not by substring as
// in PlacementCase, so a change of wording in the converter has to be followed here.
struct FatalCase {
    const char* Name;
    std::function<Bytes()> Object;
    ConversionMode Mode;
    RunOutcome Outcome;
    // Each line the run reports, then the listing's last lines.
    std::vector<std::string> Problems;
    std::vector<std::string> ListingEnd;
    std::vector<std::string> Verdicts;
};

void PrintTo(const FatalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FatalWarnings : public ::testing::TestWithParam<FatalCase> {};

// Calls ConvertSourceBytes directly, because the test has to look into the fake platform
// afterwards to see what reached the clipboard and the listing.
TEST_P(FatalWarnings, DeliverOnlyARunWithoutWarnings)
{
    const auto& c = GetParam();
    testing::FakePlatform platform;
    const auto report =
        ConvertSourceBytes(c.Object(), c.Mode, {"obj.elf", "", "demo"}, platform.Seams(), {.WarningsAreFatal = true});
    EXPECT_EQ(report.Outcome, c.Outcome);
    std::vector<std::string> problems;
    for (const auto& problem : report.Problems)
        problems.push_back(DiagnosticText(problem));
    EXPECT_EQ(problems, c.Problems);
    // The clipboard shows whether anything was delivered: it holds text exactly when the run
    // converted. The verdicts below are expected either way.
    EXPECT_EQ(platform.Clip.Text.has_value(), c.Outcome == RunOutcome::Converted);
    const auto& listing = platform.Listing.Lines;
    // Guards the subtraction below, which would step in front of the first line if the listing
    // were too short.
    ASSERT_GE(listing.size(), c.ListingEnd.size());
    EXPECT_EQ(std::vector<std::string>(listing.end() - static_cast<std::ptrdiff_t>(c.ListingEnd.size()), listing.end()),
              c.ListingEnd);
    std::vector<std::string> verdicts;
    for (const auto& verdict : report.Functions)
        verdicts.push_back(std::string(verdict.Name) + (verdict.Runs ? " runs" : " cannot run"));
    EXPECT_EQ(verdicts, c.Verdicts);
}

// In the stopped run the error comes after the summary, and only in the listing does it carry the
// file's name. When all functions can run, the closing line stands in the listing but is no
// problem of the report, so Problems holds just the note, or nothing. That line speaks of blocks
// in Join and of the one block in Merge.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalWarnings,
    ::testing::Values(
        FatalCase{"AWarningDeliversNothing", [] { return TwoFunctions({J(0x9FC00000), Nop}, {Nop}); }, Join,
                  RunOutcome::WarningsWereFatal,
                  {"warning: f jumps to 9FC00000 (the word 0BF00000 at 9D000000), " + std::string(StaysAbsolute),
                   "warning: 1 of 2 functions cannot run where their blocks are loaded: f",
                   "error: warnings are errors in this run, so nothing was written"},
                  {"", "'  warning: f jumps to 9FC00000 (the word 0BF00000 at 9D000000), " + std::string(StaysAbsolute),
                   "'  warning: 1 of 2 functions cannot run where their blocks are loaded: f",
                   "'  obj.elf: error: warnings are errors in this run, so nothing was written"},
                  {"f cannot run", "g runs"}},
        FatalCase{"NotesLetTheRunThrough",
                  [] {
                      // The call from word 2 back to word 0 can be made relative, so the words of
                      // helper in front of f are all there is to report.
                      return ElfWriter()
                          .Text(Text, {Nop, Nop, Jal(Text), Nop})
                          .Function("helper", Text, testing::LocalFunction)
                          .Function("f", Text + 8)
                          .Build();
                  },
                  Join, RunOutcome::Converted,
                  {"note: the 2 words of .text before f open its block; its entry point is at offset 00000002"},
                  {"End CFunction", " ", " ",
                   "'  note: the 2 words of .text before f open its block; its entry point is at offset 00000002",
                   "'  all 2 functions can run where their blocks are loaded"},
                  {"helper runs", "f runs"}},
        FatalCase{"RunWithoutWarningsIsDelivered", [] { return TwoFunctions({Jal(Text + 8), Nop}, {Nop}); }, Merge,
                  RunOutcome::Converted, {}, {"End CFunction", " ", " ", "'  all 2 functions can run where the block is loaded"},
                  {"f runs", "g runs"}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
