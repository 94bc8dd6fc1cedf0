#include "engine/text/hexword.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

Word H(std::uint32_t value)
{
    return Word(value);
}

TEST(Word, TextIsEightUppercaseDigits)
{
    EXPECT_EQ(HexText(H(0x9D001000)), "9D001000");
    EXPECT_EQ(HexText(H(0xA)), "0000000A");
    EXPECT_EQ(HexText(H(0x0123ABCD)), "0123ABCD");
    EXPECT_EQ(HexText(H(0xFEDC9876)), "FEDC9876");
    EXPECT_EQ(HexText(H(0)), "00000000");
    EXPECT_EQ(HexText(H(0xFFFFFFFF)), "FFFFFFFF");
}

// Pairs of words take another path than a word alone, so every count up to
// a line and one more is tried, with each digit value in each place.
TEST(Word, SpacedWordsMatchTheirTexts)
{
    const std::vector<Word> words{H(0x01234567), H(0x89ABCDEF), H(0xFEDCBA98), H(0x76543210), H(0),
                                     H(0xFFFFFFFF), H(0x9A9A0909), H(0x0F4000C8), H(0xA0B0C0D0)};
    const std::string all = "01234567 89ABCDEF FEDCBA98 76543210 00000000 FFFFFFFF 9A9A0909 0F4000C8 A0B0C0D0 ";
    for (std::size_t count = 0; count <= words.size(); ++count) {
        std::string written(9 * count, '?');
        WriteSpacedWords(std::span(words).first(count), written.data());
        EXPECT_EQ(written, all.substr(0, 9 * count)) << count << " words";
    }
}

} // namespace
} // namespace divevavavozo
