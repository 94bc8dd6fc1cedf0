// The parts of the file choice and the help that both windows read.
#include "ui/core/fileselection.h"
#include "ui/core/helptext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using divevavavozo::ui::FilterPairs;
using divevavavozo::ui::HelpLines;
using divevavavozo::ui::HelpText;

namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

struct Case {
    const char* Name;
    std::string_view Filters;
    Pairs Expected;
};

// Names the case in a failure message instead of dumping its bytes.
void PrintTo(const Case& test, std::ostream* out)
{
    *out << test.Name;
}

class FilterPairsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FilterPairsTest, SplitsDescriptionsAndPatterns)
{
    Pairs pairs;
    // Each result is copied into a std::pair because the standard library gives pairs and vectors
    // the == that EXPECT_EQ needs.
    for (const auto& pair : FilterPairs(GetParam().Filters))
        pairs.emplace_back(pair.Description, pair.Patterns);
    EXPECT_EQ(pairs, GetParam().Expected);
}

// Parts are taken two at a time: "ELF File|*.elf|Other" has three, so the lone "Other" is dropped,
// while "|*.x||" has four, and its empty parts still make two pairs. An empty list gives no pair
// at all.
INSTANTIATE_TEST_SUITE_P(
    Lists, FilterPairsTest,
    ::testing::Values(Case{"TwoPairs", "ELF File|*.elf|All files (*.*)|*.*", {{"ELF File", "*.elf"}, {"All files (*.*)", "*.*"}}},
                      Case{"SeveralPatterns", "Objects|*.elf;*.o", {{"Objects", "*.elf;*.o"}}},
                      Case{"DescriptionWithoutPatterns", "ELF File|*.elf|Other", {{"ELF File", "*.elf"}}},
                      Case{"EmptyParts", "|*.x||", {{"", "*.x"}, {"", ""}}},
                      Case{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.Name; });

TEST(HelpTextTest, JoinsTheLinesByTheBreakGiven)
{
    const std::string text = HelpText("\r\n");
    ASSERT_EQ(HelpLines().size(), 17u);
    // The first line keeps its own trailing space, so the break comes after "output, ".
    EXPECT_TRUE(text.starts_with("When choosing the name of the file for the Basic output, \r\nif you don't"));
    EXPECT_TRUE(text.ends_with("files.\r\n\r\nAs well as writing to the destination BAS file, the output is copied to the clipboard."));
    std::string joined;
    for (const std::string_view line : HelpLines())
        joined += std::string(line) + "\r\n";
    // Breaks stand between lines only: 17 lines take 16 joining breaks, while the loop adds one
    // after each line, so text needs one more to match.
    EXPECT_EQ(text + "\r\n", joined);
}

} // namespace
