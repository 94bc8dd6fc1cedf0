#include "engine/common/controlsshown.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace divevavavozo {
namespace {

struct ShownCase {
    std::string_view Text;
    std::string_view Shown;
    std::size_t First; // npos: none
};

constexpr auto None = std::string_view::npos;

TEST(ControlsShown, EachControlBecomesAnEscapeAndTheRestStays)
{
    constexpr ShownCase Cases[] = {
        {"lcd_line", "lcd_line", None},
        {"", "", None},
        {"a\nb", "a\\nb", 1},
        {"\r\t", "\\r\\t", 0},
        {"x\x1B[2Jy", "x\\x1B[2Jy", 1},
        {"del\x7F", "del\\x7F", 3},
        {"caf\xC3\xA9", "caf\xC3\xA9", None},         // UTF-8 é stays
        {"a\xC2\x9B" "31m", "a\\xC2\\x9B31m", 1},       // C1 CSI, as UTF-8
        {"no\xC2\xA0" "break", "no\xC2\xA0" "break", None}, // U+00A0 is no control
        {"end\xC2", "end\xC2", None},                  // a lone lead byte is no control either
        {"back\\slash", "back\\slash", None},          // shown text is shown again as it is
        // Past the first eight bytes, which are looked at together.
        {"abcdefgh\x01", "abcdefgh\\x01", 8},
        {"0123456789abcdef\x1F", "0123456789abcdef\\x1F", 16},
        {"lcd_line_number_\x7F!", "lcd_line_number_\\x7F!", 16},
        {"abcdefghi\xC2\x85", "abcdefghi\\xC2\\x85", 9},
        {"a long name of no control at all", "a long name of no control at all", None},
    };
    for (const auto& c : Cases) {
        EXPECT_EQ(ShowingControls(c.Text), c.Shown) << c.Shown;
        EXPECT_EQ(FirstControl(c.Text), c.First) << c.Shown;
    }
}

} // namespace
} // namespace divevavavozo
