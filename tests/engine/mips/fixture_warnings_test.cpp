// Real objects from the cross compiler, each built to show what will not run
// where the interpreter loads the block, against the warnings they must get.

#include "engine/delivery/destinationname.h"
#include "engine/run.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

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
    FakePlatform platform;
    const ChosenFiles files{std::string(DIVEVAVAVOZO_FIXTURES) + "/" + object, "",
                            NameDestination(destination).BaseName};
    return ConversionRun(mode, files, platform.Seams());
}

std::string Warnings(const RunReport& report)
{
    std::string all;
    for (const auto& problem : report.Problems)
        all += DiagnosticText(problem) + "\n";
    return all;
}

struct WarningCase {
    const char* Name;
    const char* Object;
    ConversionMode Mode;
    const char* Destination;
    const char* Expected; // a stable part of one warning's text
};

void PrintTo(const WarningCase& warning, std::ostream* out)
{
    *out << warning.Name;
}

class FixtureWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(FixtureWarning, IsGivenAndTheTextStillDelivered)
{
    const auto report = ConvertFixture(GetParam().Object, GetParam().Mode, GetParam().Destination);
    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    const std::string expected = GetParam().Expected;
    EXPECT_TRUE(std::any_of(report.Problems.begin(), report.Problems.end(), [&](const Diagnostic& problem) {
        return problem.Level == Severity::Warning && problem.Text.find(expected) != std::string::npos;
    })) << "expected a warning with: " << expected << "\ngot:\n" << Warnings(report);
}

constexpr auto Join = ConversionMode::Join;
constexpr auto Merge = ConversionMode::Merge;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureWarning,
    ::testing::Values(
        WarningCase{"CallIntoAnotherBlock", "crossblock.elf", Join, "out.bas",
                    "lcd_put calls lcd_pos (9D000020) in another block (the word 0F400008 at 9D00008C): calls "
                    "and jumps between blocks only work in Merge"},
        WarningCase{"TailJumpIntoAnotherBlock", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "weigh jumps to scale (9D000010) in another block (the word 0B400004 at 9D000060)"},
        WarningCase{"CallOutsideEveryBlock", "warnings/helperlast.elf", Join, "out.bas",
                    "api calls twice (9D00002C) outside every block (the word 0F40000B at 9D00000C)"},
        WarningCase{"JumpOutsideText", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "reboot jumps to 9FC00010 (the word 0BF00004 at 9D000120), which stays an absolute jump: its "
                    "target lies outside .text"},
        WarningCase{"JumpOutsideTextInMerge", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "reboot jumps to 9FC00010 (the word 0BF00004 at 9D000120), which stays an absolute jump"},
        WarningCase{"JumpTableInRodata", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "command builds an address in 9D000000 to 9D00FFFF, where .text, .rodata lie (the word 3C029D00 "
                    "at 9D000088): what lies there does not travel with the block"},
        WarningCase{"StringConstantInRodata", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "greeting builds an address in 9D000000 to 9D00FFFF, where .text, .rodata lie (the word "
                    "3C029D00 at 9D000068)"},
        WarningCase{"GlobalArraysInData", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "weigh builds an address in A0000000 to A000FFFF, where .data, .sbss, .bss lie (the word "
                    "3C06A000 at 9D000034)"},
        WarningCase{"SmallGlobalThroughGp", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "tick reaches memory through $gp (the word 8F828010 at 9D000020): $gp is not this code's on "
                    "the device; build with -G0"},
        WarningCase{"SmallGlobalStoredThroughGpInMerge", "warnings/fixedaddresses.elf", Merge, "out.bas",
                    "tick reaches memory through $gp (the word AF828010 at 9D00002C)"},
        WarningCase{"HelperAfterMainOpensTheNextBlock", "warnings/fixedaddresses.elf", Join, "out.bas",
                    "the 4 words of .text after main, from scale at 9D000010, open tick's block; its entry point "
                    "is at offset 00000004"},
        WarningCase{"HelperAfterMainLeftOut", "warnings/helperlast.elf", Join, "out.bas",
                    "the 9 words of .text after main, from twice at 9D00002C, were left out: no listed function "
                    "follows to hold them"},
        WarningCase{"StrippedWordsPastMain", "warnings/helperlast-stripped.elf", Join, "out.bas",
                    "the 9 words from 9D00002C, past the end of main that its st_size gives, are not all zero but "
                    "no symbol says whose they are"},
        WarningCase{"MergedBlockNamedAfterADestinationWithABlank", "warnings/helperlast.elf", Merge, "my prog.bas",
                    "the block name \"my prog\" is not a BASIC name"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The writes to the port register (LUI BF88) lie outside every section of
// the object: the one fixed address that is meant.
class DeviceRegister : public ::testing::TestWithParam<ConversionMode> {};

TEST_P(DeviceRegister, GetsNoWarning)
{
    const auto report = ConvertFixture("warnings/fixedaddresses.elf", GetParam());
    ASSERT_FALSE(report.Problems.empty()) << "the fixture no longer shows its other warnings";
    const std::string warnings = Warnings(report);
    EXPECT_EQ(warnings.find("BF88"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("blink"), std::string::npos) << warnings;
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceRegister, ::testing::Values(Join, Merge),
                         [](const auto& info) { return std::string(info.param == Join ? "Join" : "Merge"); });

} // namespace
} // namespace divevavavozo
