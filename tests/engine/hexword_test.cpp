#include "engine/text/hexword.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

HexWord H(std::uint32_t value)
{
    return HexWord(value);
}

TEST(HexWord, TextIsEightUppercaseDigits)
{
    EXPECT_EQ(H(0x9D001000).Text(), "9D001000");
    EXPECT_EQ(H(0xA).Text(), "0000000A");
    EXPECT_EQ(H(0x0123ABCD).Text(), "0123ABCD");
    EXPECT_EQ(H(0xFEDC9876).Text(), "FEDC9876");
    EXPECT_EQ(H(0).Text(), "00000000");
    EXPECT_EQ(H(0xFFFFFFFF).Text(), "FFFFFFFF");
}

// Pairs of words take another path than a word alone, so every count up to
// a line and one more is tried, with each digit value in each place.
TEST(HexWord, SpacedWordsMatchTheirTexts)
{
    const std::vector<HexWord> words{H(0x01234567), H(0x89ABCDEF), H(0xFEDCBA98), H(0x76543210), H(0),
                                     H(0xFFFFFFFF), H(0x9A9A0909), H(0x0F4000C8), H(0xA0B0C0D0)};
    for (std::size_t count = 0; count <= words.size(); ++count) {
        std::string expected;
        for (std::size_t i = 0; i < count; ++i)
            expected += words[i].Text() + " ";
        std::string written(9 * count, '?');
        WriteSpacedWords(std::span(words).first(count), written.data());
        EXPECT_EQ(written, expected) << count << " words";
    }
}

} // namespace
} // namespace divevavavozo
