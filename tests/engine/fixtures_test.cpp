// Real objects from the cross compiler against their reviewed BASIC text.

#include "engine/run.h"
#include "tests/support/fakes.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace divevavavozo {
namespace {

using testing::FakePlatform;
using testing::ReadFileBytes;
using testing::TempFolder;

// Object is a file name in the fixtures folder, Golden one in its golden subfolder.
struct GoldenCase {
    const char* Object;
    ConversionMode Mode;
    const char* Golden;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

// Runs the whole conversion, from the object to the written file, with a fake platform. The
// comparison is of exact bytes, so a change in spacing or line ends fails it just as a wrong word
// does.
TEST_P(Golden, OutputMatchesByteForByte)
{
    const std::string fixtures = DIVEVAVAVOZO_FIXTURES;
    // Each case writes into a folder of its own, so no output of another case can be taken for
    // this one's.
    TempFolder folder;
    const auto destination = folder / "out.bas";
    FakePlatform platform;
    const ChosenFiles files{fixtures + "/" + GetParam().Object, destination, "sample"};
    const auto report = ConversionRun(GetParam().Mode, files, platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    const auto golden = ReadFileBytes(fixtures + "/golden/" + GetParam().Golden);
    // An empty golden text would equal an empty output, and the comparisons below would then prove
    // nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadFileBytes(destination), golden);
    // The clipboard must receive the same text as the file.
    EXPECT_EQ(platform.Clip.Text, golden);
}

// Each object is converted in both modes, because Join and Merge have golden texts of their own.
INSTANTIATE_TEST_SUITE_P(Fixtures, Golden,
                         ::testing::Values(GoldenCase{"sample.elf", ConversionMode::Join, "sample-join.bas"},
                                           GoldenCase{"sample.elf", ConversionMode::Merge, "sample-merge.bas"},
                                           GoldenCase{"crossblock.elf", ConversionMode::Join, "crossblock-join.bas"},
                                           GoldenCase{"crossblock.elf", ConversionMode::Merge, "crossblock-merge.bas"},
                                           GoldenCase{"calls.elf", ConversionMode::Join, "calls-join.bas"},
                                           GoldenCase{"calls.elf", ConversionMode::Merge, "calls-merge.bas"},
                                           GoldenCase{"mainlast.elf", ConversionMode::Join, "mainlast-join.bas"},
                                           GoldenCase{"mainlast.elf", ConversionMode::Merge, "mainlast-merge.bas"}),
                         [](const auto& info) {
                             std::string name = info.param.Golden;
                             // googletest allows only letters, digits and underscores in these
                             // names, so the part from the hyphen on is cut off and the mode
                             // added: "sample-join.bas" becomes "sampleJoin". A golden name
                             // without a hyphen would keep its ".bas" and be rejected.
                             return name.substr(0, name.find('-')) + (info.param.Mode == ConversionMode::Join
                                                                          ? "Join"
                                                                          : "Merge");
                         });

// The sample a new user converts first shows clean output in either mode.
TEST(Sample, ConvertsWithoutAWarning)
{
    for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
        FakePlatform platform;
        const auto report =
            ConversionRun(mode, {std::string(DIVEVAVAVOZO_FIXTURES) + "/sample.elf", "", "sample"}, platform.Seams());
        EXPECT_EQ(report.Outcome, RunOutcome::Converted);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(report.Problems.empty()) << DiagnosticText(report.Problems.front());
    }
}

} // namespace
} // namespace divevavavozo
