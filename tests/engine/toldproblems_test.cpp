// The diagnostics of a run are the same however they travel: kept in the
// report, handed to a receiver as they are told, or, with fatal warnings,
// made all at once before anything is written.

#include "engine/run.h"
#include "tests/support/elfwriter.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

using testing::FakePlatform;

class RecordingReceiver final : public DiagnosticReceiver {
public:
    void Take(const Diagnostic& diagnostic) override { Taken.push_back(DiagnosticJson(diagnostic)); }
    std::vector<std::string> Taken;
};

// Every field of each, in order.
std::vector<std::string> JsonOf(const Diagnostics& problems)
{
    std::vector<std::string> json;
    for (const auto& problem : problems)
        json.push_back(DiagnosticJson(problem));
    return json;
}

struct ObjectCase {
    const char* Object; // in the fixtures
    ConversionMode Mode;
};

class ToldProblems : public ::testing::TestWithParam<ObjectCase> {
protected:
    ChosenFiles Files() const
    {
        return {std::string(DIVEVAVAVOZO_FIXTURES) + "/" + GetParam().Object, "", "sample"};
    }
};

TEST_P(ToldProblems, AReceiverTakesWhatTheReportWouldKeepAndTheReportKeepsNone)
{
    FakePlatform kept;
    const RunReport keeping = ConversionRun(GetParam().Mode, Files(), kept.Seams());

    FakePlatform told;
    RecordingReceiver receiver;
    Platform seams = told.Seams();
    seams.Problems = &receiver;
    const RunReport telling = ConversionRun(GetParam().Mode, Files(), seams);

    EXPECT_EQ(telling.Outcome, keeping.Outcome);
    EXPECT_TRUE(telling.Problems.empty());
    EXPECT_EQ(receiver.Taken, JsonOf(keeping.Problems));
    EXPECT_EQ(told.Listing.Lines, kept.Listing.Lines);
    EXPECT_EQ(told.Clip.Text, kept.Clip.Text);
}

// The fatal run judges the words at once, the delivering one makes each
// line as it tells it: the lines, their order and their source lines agree.
TEST_P(ToldProblems, FatalWarningsNameTheLinesThatADeliveringRunTells)
{
    FakePlatform delivering;
    const RunReport delivered = ConversionRun(GetParam().Mode, Files(), delivering.Seams());

    FakePlatform stopping;
    RunReport stopped = ConversionRun(GetParam().Mode, Files(), stopping.Seams(), {.WarningsAreFatal = true});
    if (stopped.Outcome == RunOutcome::WarningsWereFatal) {
        ASSERT_FALSE(stopped.Problems.empty());
        EXPECT_EQ(stopped.Problems.back().Kind, DiagnosticKind::FatalWarnings);
        stopped.Problems.pop_back();
    }
    EXPECT_EQ(JsonOf(stopped.Problems), JsonOf(delivered.Problems));
}

// Lines enough to be made on several threads in several batches: each of
// the functions builds an address where .text lies, a line each.
TEST(ToldLines, ManyAreToldInTheOrderOfAFatalRun)
{
    constexpr std::uint32_t Text = 0x9D000000;
    constexpr std::size_t Functions = 9000;
    testing::ElfWriter writer;
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < Functions; ++i) {
        words.insert(words.end(), {0x3C029D00, 0x03E00008, 0, 0});
        writer.Function("f" + std::to_string(i), Text + static_cast<std::uint32_t>(16 * i));
    }
    const auto bytes = writer.Text(Text, words).Build();
    const ChosenFiles files{"many.elf", "", "many"};

    FakePlatform told;
    RecordingReceiver receiver;
    Platform seams = told.Seams();
    seams.Problems = &receiver;
    ASSERT_EQ(ConvertSourceBytes(bytes, ConversionMode::Join, files, seams).Outcome, RunOutcome::Converted);
    ASSERT_GT(receiver.Taken.size(), Functions);

    FakePlatform stopping;
    RunReport stopped = ConvertSourceBytes(bytes, ConversionMode::Join, files, stopping.Seams(),
                                           {.WarningsAreFatal = true});
    ASSERT_EQ(stopped.Outcome, RunOutcome::WarningsWereFatal);
    stopped.Problems.pop_back();
    EXPECT_EQ(receiver.Taken, JsonOf(stopped.Problems));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ToldProblems,
    ::testing::Values(ObjectCase{"sample.elf", ConversionMode::Join}, ObjectCase{"sample.elf", ConversionMode::Merge},
                      ObjectCase{"crossblock.elf", ConversionMode::Join},
                      ObjectCase{"crossblock.elf", ConversionMode::Merge}, ObjectCase{"calls.elf", ConversionMode::Join},
                      ObjectCase{"mainlast.elf", ConversionMode::Join}, ObjectCase{"frames.elf", ConversionMode::Join},
                      ObjectCase{"lines.elf", ConversionMode::Join}, ObjectCase{"float-hard.elf", ConversionMode::Join},
                      ObjectCase{"isa-mips16.elf", ConversionMode::Join}, ObjectCase{"mixed16.elf", ConversionMode::Merge},
                      ObjectCase{"isa-mips32r6.elf", ConversionMode::Join},
                      ObjectCase{"warnings/fixedaddresses.elf", ConversionMode::Join},
                      ObjectCase{"warnings/fixedaddresses.elf", ConversionMode::Merge},
                      ObjectCase{"warnings/helperlast.elf", ConversionMode::Join},
                      ObjectCase{"warnings/helperlast-stripped.elf", ConversionMode::Join},
                      ObjectCase{"unlinked.o", ConversionMode::Join}),
    [](const auto& info) {
        std::string name = std::string(info.param.Object) +
                           (info.param.Mode == ConversionMode::Join ? "_join" : "_merge");
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

} // namespace
} // namespace divevavavozo
