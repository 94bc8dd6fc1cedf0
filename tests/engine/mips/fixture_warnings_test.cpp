// Real objects from the cross compiler, each built to show what will not run
// where the interpreter loads the block, against the warnings they must get.

#include "engine/delivery/destinationname.h"
#include "engine/run.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <ostream>
#include <string>

namespace divevavavozo {
namespace {

using testing::FakePlatform;

// `destination` is the .bas file as the user chose it, which names the
// merged block.
RunReport ConvertFixture(const std::string& object, ConversionMode mode, const std::string& destination = "out.bas")
{
    // The platform lives only for this call, so what it collected, the listing among it, is gone
    // on return. A test that reads the listing builds its own platform and keeps it.
    FakePlatform platform;
    // The object's path is relative to the fixture directory, and one that begins with ../ climbs
    // out of it to fixtures kept elsewhere. The run gets the destination's BaseName, not the path:
    // "my prog.bas" has to arrive as "my prog" for the block-name row below.
    const ChosenFiles files{std::string(DIVEVAVAVOZO_FIXTURES) + "/" + object, "",
                            NameDestination(destination).BaseName};
    return ConversionRun(mode, files, platform.Seams());
}

// Every diagnostic goes in, notes as well as warnings, one after the other. The text serves as a
// failure message and, in the device register test, as the text searched.
std::string Warnings(const RunReport& report)
{
    std::string all;
    for (const auto& problem : report.Problems)
        all += DiagnosticText(problem) + "\n";
    return all;
}

// One row is one conversion and one text looked for in its report. Several rows may use the same
// object, each for another of its diagnostics, so a row says nothing about what else the report
// holds.
struct WarningCase {
    const char* Name;
    const char* Object;
    ConversionMode Mode;
    const char* Destination;
    // Matched as a substring, so it may start after the severity or stop before the advice at the
    // end. A row that begins with "warning: " or "note: " pins the severity too.
    const char* Expected; // a stable part of one warning's text
};

// Found by GoogleTest through the parameter's namespace; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const WarningCase& warning, std::ostream* out)
{
    *out << warning.Name;
}

class FixtureWarning : public ::testing::TestWithParam<WarningCase> {};

// Two things have to hold: the run still ends as Converted, since a warning alone does not stop
// it, and some diagnostic contains the expected text.
TEST_P(FixtureWarning, IsGivenAndTheTextStillDelivered)
{
    const auto report = ConvertFixture(GetParam().Object, GetParam().Mode, GetParam().Destination);
    // EXPECT, not ASSERT, so that when the outcome is wrong the search below still runs and can
    // print the diagnostics that were given.
    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    const std::string expected = GetParam().Expected;
    // Each diagnostic is searched by itself, so a match cannot span two of them. Others in the
    // report are allowed.
    EXPECT_TRUE(std::any_of(report.Problems.begin(), report.Problems.end(), [&](const Diagnostic& problem) {
        return DiagnosticText(problem).find(expected) != std::string::npos;
    })) << "expected a diagnostic with: " << expected << "\ngot:\n" << Warnings(report);
}

constexpr auto Join = ConversionMode::Join;
constexpr auto Merge = ConversionMode::Merge;

// The addresses in the texts follow from the words quoted. 0BF00004 is a J: its low 26 bits,
// 03F00004, times 4 give 0FC00010, and the top four bits come from the jump's own place at
// 9D000120, hence 9FC00010. 3C029D00 is a LUI of 9D00: the low half added later is signed, -8000
// to 7FFF, hence 9CFF8000 to 9D007FFF. For the same reason an address from 9D008000 up needs a LUI
// of 9D01. A fixture that is rebuilt with another layout changes these words and addresses, and
// the rows with them.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureWarning,
    ::testing::Values(
        WarningCase{"JumpOutsideText", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "reboot jumps to 9FC00010 (the word 0BF00004 at 9D000120), which stays an absolute jump: its "
                    "target lies outside .text"},
        WarningCase{"JumpOutsideTextInMerge", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "reboot jumps to 9FC00010 (the word 0BF00004 at 9D000120), which stays an absolute jump"},
        WarningCase{"JumpTableInRodata", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "command builds an address in 9CFF8000 to 9D007FFF, where .text, .rodata lie (the word 3C029D00 "
                    "at 9D000088): likely a string constant, a const table, a switch table or a function's address, "
                    "which does not travel with the block"},
        WarningCase{"StringConstantInRodata", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "greeting builds an address in 9CFF8000 to 9D007FFF, where .text, .rodata lie (the word "
                    "3C029D00 at 9D000068)"},
        WarningCase{"GlobalArraysInData", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "weigh reads weights, a variable in .data (the word 3C06A000 at 9D000034), which does not travel "
                    "with the block, and the address does not move with it; declare it const and link with -Wl,-q so "
                    "that it travels, or pass it in from BASIC by reference"},
        WarningCase{"SmallGlobalThroughGp", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "tick reaches memory through $gp (the word 8F828010 at 9D000020): $gp is not this code's on "
                    "the device; build with -G0"},
        WarningCase{"SmallGlobalStoredThroughGpInMerge", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "tick reaches memory through $gp (the word AF828010 at 9D00002C)"},
        WarningCase{"HelperAfterMainOpensTheNextBlock", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "note: the 4 words of .text after main, from scale at 9D000010, open tick's block; its entry "
                    "point is at offset 00000004"},
        WarningCase{"HelperAfterMainLeftOut", "warnings/helperlast.elf", Join, "out.bas",
                    "the 9 words of .text after main, from twice at 9D00002C, were left out: no listed function "
                    "follows to hold them"},
        WarningCase{"StrippedWordsPastMain", "warnings/helperlast-stripped.elf", Join, "out.bas",
                    "the 9 words from 9D00002C, past the end of main that its st_size gives, are not all zero but "
                    "no symbol says whose they are"},
        WarningCase{"MergedBlockNamedAfterADestinationWithABlank", "warnings/helperlast.elf", Merge, "my prog.bas",
                    "the block name \"my prog\" is not a BASIC name"},
        WarningCase{"LeadingHelperIsANote", "crossblock.elf", Join, "out.bas",
                    "note: the 8 words of .text before lcd_pos open its block"},
        WarningCase{"TableInTheUpperHalfOfThePageBelow", "../execution/fixtures/tables-far-O2.elf", Merge, "out.bas",
                    "warning: prime_at reads primes, a constant in .rodata (the word 3C029D01 at 9D000050), which does "
                    "not travel with the block, and the address does not move with it; link with -Wl,-q so that it "
                    "travels, or pass it in from BASIC through an argument"},
        WarningCase{"StaticVariableInThePageAbove", "../execution/fixtures/tables-far-O2.elf", Merge, "out.bas",
                    "warning: bump writes counter, a variable in .bss (the word 3C039D02 at 9D000118), which does not "
                    "travel with the block, and the address does not move with it; keep the value in a local variable, "
                    "or pass it in from BASIC by reference"},
        WarningCase{"StaticVariableOnlyRead", "../execution/fixtures/tables-far-O2.elf", Merge, "out.bas",
                    "warning: bump reads offset, a variable in .data (the word 3C059D02 at 9D00011C), which does not "
                    "travel with the block, and the address does not move with it; declare it const and link with "
                    "-Wl,-q so that it travels, or pass it in from BASIC by reference"},
        WarningCase{"CallerOfATableReader", "../execution/fixtures/tables-far-O2.elf", Merge, "out.bas",
                    "warning: sum_primes cannot run where its block is loaded: it calls prime_at, which builds an "
                    "address in .rodata"},
        WarningCase{"FunctionAddress", "../execution/fixtures/tables-far-O2.elf", Join, "out.bas",
                    "apply builds an address in 9CFF8000 to 9D007FFF, where .text lies (the word 3C029D00 at "
                    "9D000148): likely a function's address, which does not travel with the block"},
        WarningCase{"HelperAfterMainThatNoBlockHolds", "warnings/helperlast.elf", Join, "out.bas",
                    "note: the 9 words of .text after main, from twice at 9D00002C, were left out: no listed function "
                    "follows to hold them; a block whose code calls them carries a copy"}),
    [](const auto& info) { return std::string(info.param.Name); });

// In Join a block carries what it calls or jumps to in other blocks, or
// after main: those callers run where their blocks are loaded.
struct CarriedCase {
    // Relative to the fixture directory, as in ConvertFixture.
    const char* Object;
    // Goes into the test's name only; the check itself rests on Grew, which names the caller
    // again.
    const char* Caller;
    // Written without the quote and two blanks that open the line in the listing; the test puts
    // them in front. The total is the sum of the parts: 12 + 24 + 8 = 44 words for lcd_line.
    const char* Grew; // the listing's line of what its block carries
};

class CarriedCallee : public ::testing::TestWithParam<CarriedCase> {};

// Checks the same fact from three sides: no warning in the report, the growth line in the listing,
// and a verdict of Runs for each function reported, not just for the caller.
TEST_P(CarriedCallee, RunsInItsCallersBlock)
{
    // Built here and not through ConvertFixture, because the listing is read after the run.
    FakePlatform platform;
    const ChosenFiles files{std::string(DIVEVAVAVOZO_FIXTURES) + "/" + GetParam().Object, "", "out"};
    const auto report = ConversionRun(Join, files, platform.Seams());
    // Without a conversion the listing and the verdicts would mean nothing, so the test stops
    // here.
    ASSERT_EQ(report.Outcome, RunOutcome::Converted);
    // Notes do not count: helperlast.elf in Join gets one about the words after main and still has
    // to pass here.
    EXPECT_FALSE(HasWarnings(report.Problems)) << Warnings(report);
    const auto& lines = platform.Listing.Lines;
    // The whole line has to be equal, so a change in a word count or in the order of the carried
    // functions fails the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("'  ") + GetParam().Grew), lines.end())
        << GetParam().Grew;
    for (const auto& verdict : report.Functions) {
        EXPECT_TRUE(verdict.Runs) << verdict.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CarriedCallee,
    ::testing::Values(
        CarriedCase{"crossblock.elf", "lcd_line",
                    "lcd_line grew by 44 words: carries lcd_put (12 words), lcd_pos (24 words), clamp (8 words)"},
        CarriedCase{"warnings/helperlast.elf", "api", "api grew by 9 words: carries twice (9 words)"},
        CarriedCase{"../execution/fixtures/manycalls-O2.elf", "eleven",
                    "eleven grew by 4 words: carries tripled (4 words)"}),
    [](const auto& info) {
        // The stem drops the directories and the extension: the manycalls row becomes
        // eleven_in_manycalls-O2 here, and eleven_in_manycalls_O2 after the loop.
        std::string name = std::string(info.param.Caller) + "_in_" +
                           std::filesystem::path(info.param.Object).stem().string();
        // GoogleTest takes only letters, digits and underscores in a parameter's name, and file
        // names have hyphens. The cast is needed because isalnum is undefined for a negative char.
        for (auto& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The libgcc stub before __divdi3 (a LUI and ADDIU of $t9 that build the
// address of the function it falls into) is harmless, so the function that
// calls through it runs in Merge, and nothing names either of them.
TEST(LibgccStub, GetsNothing)
{
    const auto report = ConvertFixture("../execution/fixtures/tables-O2.elf", Merge);
    // Checked one by one, so that a failure prints just the diagnostic that names a stub.
    for (const auto& problem : report.Problems)
        EXPECT_EQ(DiagnosticText(problem).find("pic."), std::string::npos) << DiagnosticText(problem);
    const auto scaled = std::find_if(report.Functions.begin(), report.Functions.end(),
                                     [](const FunctionVerdict& v) { return v.Name == "scaled_mean"; });
    // The iterator is dereferenced next, so a missing verdict has to end the test here.
    ASSERT_NE(scaled, report.Functions.end());
    EXPECT_TRUE(scaled->Runs);
}

// The bundled sample runs whole in Merge: a build with --fatal-warnings goes through.
TEST(Sample, MergePassesFatalWarnings)
{
    FakePlatform platform;
    const ChosenFiles files{std::string(DIVEVAVAVOZO_FIXTURES) + "/sample.elf", "", "sample"};
    // With this option a warning has to keep the run from ending as Converted, so the outcome
    // checked below depends on there being none.
    const auto report = ConversionRun(Merge, files, platform.Seams(), {.WarningsAreFatal = true});
    EXPECT_EQ(report.Outcome, RunOutcome::Converted) << Warnings(report);
    EXPECT_FALSE(HasWarnings(report.Problems)) << Warnings(report);
    // The summary is the last line of the listing. It holds the number of functions, so adding one
    // to the sample or removing one changes this text.
    EXPECT_EQ(platform.Listing.Lines.back(), "'  all 5 functions can run where the block is loaded");
}

// The writes to the port register (LUI BF88) lie outside every section of
// the object: the one fixed address that is meant.
class DeviceRegister : public ::testing::TestWithParam<ConversionMode> {};

// Both checks are for something absent, in Join and in Merge alike, on an object that does get
// other warnings.
TEST_P(DeviceRegister, GetsNoWarning)
{
    const auto report = ConvertFixture("warnings/fixedaddresses.elf", GetParam());
    // An empty report would pass the two searches below without showing anything, so the object
    // must still draw some diagnostic.
    ASSERT_FALSE(report.Problems.empty()) << "the fixture no longer shows its other warnings";
    const std::string warnings = Warnings(report);
    // Searched in the joined text, where words and addresses are printed as upper-case hex, so
    // BF88 would show up either in the LUI's word or in an address built from it.
    EXPECT_EQ(warnings.find("BF88"), std::string::npos) << warnings;
    // The function's name catches a diagnostic that does not quote the register's address.
    EXPECT_EQ(warnings.find("blink"), std::string::npos) << warnings;
}

// The mode is an enum without a name of its own to print, so the generator spells it out for the
// test's name.
INSTANTIATE_TEST_SUITE_P(Modes, DeviceRegister, ::testing::Values(Join, Merge),
                         [](const auto& info) { return std::string(info.param == Join ? "Join" : "Merge"); });

} // namespace
} // namespace divevavavozo
