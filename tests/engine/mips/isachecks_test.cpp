// Objects the cross compiler built for code a MIPS32r2 part without a
// floating-point unit cannot run: each function gets the verdict its code
// deserves, each kind of finding is named, and none is taken for damage.

#include "engine/run.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

using testing::FakePlatform;

// Runs prebuilt fixture objects through ConversionRun, for a part with or without a floating-point
// unit, and checks the report that comes back. ConvertFixture hands over the seams of a fake
// platform, and AllText flattens the problems of a report for searching and for failure messages.
// The parameterised cases expect a converted run in which the named functions get the right
// verdict and first reason. The level tests expect either a refusal that comes with no verdicts or
// a plain conversion.
RunReport ConvertFixture(const std::string& object, ConversionMode mode, PartFeatures part = {})
{
    FakePlatform platform;
    const ChosenFiles files{std::string(DIVEVAVAVOZO_FIXTURES) + "/" + object, "", "out"};
    RunRules rules;
    rules.Part = part;
    return ConversionRun(mode, files, platform.Seams(), rules);
}

// Each line carries the name of the kind as well as the text, so the search for "damaged" covers
// both.
std::string AllText(const RunReport& report)
{
    std::string all;
    for (const auto& problem : report.Problems)
        all += "[" + std::string(KindName(problem.Kind)) + "] " + DiagnosticText(problem) + "\n";
    return all;
}

// Function must equal the name of a verdict exactly, while Reason need only occur somewhere in
// that verdict's first reason.
struct Expected {
    const char* Function;
    const char* Reason; // empty: it runs
};

struct IsaCase {
    const char* Name;
    const char* Object;
    ConversionMode Mode;
    bool Fpu;
    const char* Kind; // of a warning the run must give; empty for none
    std::vector<Expected> Verdicts;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const IsaCase& c, std::ostream* out)
{
    *out << c.Name;
}

class IsaFixture : public ::testing::TestWithParam<IsaCase> {};

TEST_P(IsaFixture, NamesWhatThePartCannotRun)
{
    const IsaCase& c = GetParam();
    const auto report = ConvertFixture(c.Object, c.Mode, {c.Fpu});
    ASSERT_EQ(report.Outcome, RunOutcome::Converted) << AllText(report);
    const std::string all = AllText(report);
    EXPECT_EQ(all.find("damaged"), std::string::npos) << all;
    // One and the same problem has to carry the kind, a fix and a function name. With an empty
    // Kind the check is skipped, so such a case does not prove that no warning was given.
    if (*c.Kind != '\0') {
        EXPECT_TRUE(std::any_of(report.Problems.begin(), report.Problems.end(), [&](const Diagnostic& problem) {
            return KindName(problem.Kind) == c.Kind && !problem.Fix.empty() && !problem.Function.empty();
        })) << all;
    }
    // Functions of the report that the case does not list go unchecked.
    for (const auto& expected : c.Verdicts) {
        const auto verdict = std::find_if(report.Functions.begin(), report.Functions.end(),
                                          [&](const FunctionVerdict& v) { return v.Name == expected.Function; });
        // The fatal form ends the test here, because the lines below dereference the iterator.
        ASSERT_NE(verdict, report.Functions.end()) << expected.Function;
        if (*expected.Reason == '\0') {
            EXPECT_TRUE(verdict->Runs) << expected.Function << ": " << all;
            continue;
        }
        ASSERT_FALSE(verdict->Runs) << expected.Function;
        ASSERT_FALSE(verdict->Reasons.empty());
        // Only the first reason is compared. For wide in mixed16.elf it must name the callee too,
        // not just the kind of code.
        EXPECT_NE(verdict->Reasons.front().find(expected.Reason), std::string::npos)
            << expected.Function << ": " << verdict->Reasons.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, IsaFixture,
    ::testing::Values(
        IsaCase{"Mips16", "isa-mips16.elf", ConversionMode::Join, false, "mips16",
                {{"cell", "is MIPS16e code"}, {"lcd_pos", "is MIPS16e code"}}},
        // Linked with -Wl,-q: its relocations apply to halfwords.
        IsaCase{"MicroMipsWithRelocations", "isa-micromips.elf", ConversionMode::Merge, false, "micromips",
                {{"cell", "is microMIPS code"}, {"lcd_pos", "is microMIPS code"}, {"main", "is microMIPS code"}}},
        // A JALX from MIPS32 code into MIPS16e code.
        IsaCase{"Mips32CallsMips16", "mixed16.elf", ConversionMode::Join, false, "mips16",
                {{"narrow", "is MIPS16e code"}, {"wide", "calls narrow, which is MIPS16e code"}, {"plain", ""}}},
        IsaCase{"HardFloat", "float-hard.elf", ConversionMode::Join, false, "fpu",
                {{"scale", "uses the floating-point unit"}, {"twice", ""}}},
        IsaCase{"HardFloatOnAPartWithAUnit", "float-hard.elf", ConversionMode::Join, true, "", {{"scale", ""}, {"twice", ""}}},
        // Debian's libgcc brings a hard-float __mulsf3 into soft-float code.
        IsaCase{"SoftFloatWithDebiansLibgcc", "float-soft.elf", ConversionMode::Merge, false, "fpu",
                {{"scale", "which jumps to __mulsf3, which uses the floating-point unit"},
                 {"__mulsf3", "uses the floating-point unit"},
                 {"twice", ""}}},
        IsaCase{"SoftFloatOnAPartWithAUnit", "float-soft.elf", ConversionMode::Merge, true, "",
                {{"scale", ""}, {"__mulsf3", ""}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The MIPS32 checks read nothing into compressed code: no call between
// blocks, no section address, only what the code is.
TEST(IsaFixture, CompressedCodeGetsNoMips32Findings)
{
    // Notes pass whatever their kind. A warning or an error passes only as one of the three kinds
    // named, so a stray finding about a jump or an address fails with the full text.
    for (const char* object : {"isa-mips16.elf", "isa-micromips.elf"}) {
        const auto report = ConvertFixture(object, ConversionMode::Join);
        for (const auto& problem : report.Problems) {
            EXPECT_TRUE(problem.Kind == DiagnosticKind::Mips16 || problem.Kind == DiagnosticKind::MicroMips || problem.Kind == DiagnosticKind::Summary ||
                        problem.Level == Severity::Note)
                << object << ": " << AllText(report);
        }
    }
}

TEST(IsaLevel, ObjectsForALevelThePartLacksAreRefused)
{
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // second is then converted to it.
    for (const auto& [object, level] : {std::pair{"isa-mips32r6.elf", "MIPS32r6"}, {"isa-mips64r2.elf", "MIPS64r2"}}) {
        const auto report = ConvertFixture(object, ConversionMode::Join);
        EXPECT_EQ(report.Outcome, RunOutcome::SourceFailed) << object;
        // A refusal stands alone, with no closing summary after it. The size is asserted first
        // because front() needs an element.
        ASSERT_EQ(report.Problems.size(), 1u) << AllText(report);
        const Diagnostic& refusal = report.Problems.front();
        EXPECT_EQ(refusal.Level, Severity::Error);
        EXPECT_EQ(refusal.Kind, DiagnosticKind::IsaLevel);
        EXPECT_NE(refusal.File.find(object), std::string::npos);
        EXPECT_NE(refusal.Text.find(level), std::string::npos) << refusal.Text;
        EXPECT_EQ(refusal.Fix, "build with -march=mips32r2");
        EXPECT_TRUE(report.Functions.empty());
    }
}

TEST(IsaLevel, Mips32r2ObjectsAreTakenAsTheyAre)
{
    // The counterpart to the refusals: here the level check must not stop the run.
    const auto report = ConvertFixture("sample.elf", ConversionMode::Join);
    EXPECT_EQ(report.Outcome, RunOutcome::Converted) << AllText(report);
}

} // namespace
} // namespace divevavavozo
