// The batching both windows use, with the Windows controls' line break.
#include "ui/core/batchedlisting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using divevavavozo::ui::BatchedListing;

namespace {

// A text control that notes every edit it gets.
class RecordingControl final : public BatchedListing {
public:
    RecordingControl() : BatchedListing("\r\n") {}

    std::string Text;
    int Edits = 0;

private:
    void ClearControl() override
    {
        Text.clear();
        ++Edits;
    }
    void AppendToControl(std::string_view utf8) override
    {
        Text += utf8;
        ++Edits;
    }
};

constexpr std::string_view FlushStep = "<flush>";
constexpr std::string_view ClearStep = "<clear>";

struct Case {
    const char* Name;
    std::vector<std::string_view> Steps; // a line to append, or a flush or clear
    std::string Text;
    int Edits;
};

// Names the case in a failure message instead of dumping its bytes.
void PrintTo(const Case& test, std::ostream* out)
{
    *out << test.Name;
}

class BatchedListingTest : public ::testing::TestWithParam<Case> {};

TEST_P(BatchedListingTest, ShowsTheLinesInOneEditPerFlush)
{
    RecordingControl control;
    for (const std::string_view step : GetParam().Steps) {
        if (step == FlushStep)
            control.Flush();
        else if (step == ClearStep)
            control.Clear();
        else
            control.AppendLine(step);
    }
    EXPECT_EQ(control.Text, GetParam().Text);
    EXPECT_EQ(control.Edits, GetParam().Edits);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BatchedListingTest,
    ::testing::Values(Case{"OneBatch", {"a", "b", "c", FlushStep}, "a\r\nb\r\nc", 1},
                      Case{"TwoBatches", {"a", FlushStep, "b", "c", FlushStep}, "a\r\nb\r\nc", 2},
                      Case{"EmptyLineAloneThenMore", {"", FlushStep, "x", FlushStep}, "\r\nx", 2},
                      Case{"NothingBeforeTheFlush", {"a", "b"}, "", 0},
                      Case{"FlushWithNothingNew", {"a", FlushStep, FlushStep}, "a", 1},
                      Case{"ClearDropsShownAndPendingLines", {"a", FlushStep, "b", ClearStep, "c", FlushStep}, "c", 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.Name; });

} // namespace
