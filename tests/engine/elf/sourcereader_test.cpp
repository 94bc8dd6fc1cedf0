#include "engine/elf/sourcereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace divevavavozo {
namespace {

Word H(std::uint32_t value)
{
    return Word(value);
}

TEST(SourceReader, ReadsLittleEndianFields)
{
    const std::vector<std::uint8_t> bytes{0x00, 0x10, 0x00, 0x9D};
    SourceReader asWord(bytes);
    EXPECT_EQ(HexText(asWord.ReadHexWord()), "9D001000");
    SourceReader asNumber(bytes);
    EXPECT_EQ(asNumber.ReadU32(), 2634027008u);
    SourceReader asHalves(bytes);
    EXPECT_EQ(asHalves.ReadU16(), 0x1000);
    EXPECT_EQ(asHalves.ReadU16(), 0x9D00);
}

TEST(SourceReader, ReadsPastTheEndAsZero)
{
    const std::vector<std::uint8_t> bytes{0x11, 0x22, 0x33};
    SourceReader reader(bytes);
    reader.Seek(1);
    EXPECT_EQ(reader.ReadU32(), 0x00003322u);
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_EQ(reader.Position(), 3);
    reader.Seek(-2);
    EXPECT_EQ(reader.ReadU32(), 0x22110000u) << "bytes before the start read as zero too";
    reader.Seek(1000);
    EXPECT_EQ(reader.ReadHexWord(), H(0));
}

// GCC writes names as UTF-8: each character stays whole, and each byte that
// starts none, a lone continuation, a cut or an overlong form, is one "?".
TEST(SourceReader, ReadNameTakesUtf8)
{
    const struct {
        std::string Bytes;
        std::string Name;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80x", "\xE2\x82\xAC\xF0\x9F\x98\x80x"},
        {"a\x80" "b", "a?b"},
        {"a\xE2\x82", "a??"},
        {"\xC0\xAF", "??"},
        {"\xED\xA0\x80", "???"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.Bytes.begin(), c.Bytes.end());
        bytes.push_back(0);
        SourceReader reader(bytes);
        EXPECT_EQ(reader.ReadName(), c.Name) << c.Bytes;
    }
}

TEST(SourceReader, ReadNameStopsAtZeroOrEnd)
{
    const std::vector<std::uint8_t> bytes{'f', 'o', 'o', 0, 'b', 0xE9, 'r'};
    SourceReader reader(bytes);
    EXPECT_EQ(reader.ReadName(), "foo");
    EXPECT_EQ(reader.ReadName(), "b?r") << "a byte that is not UTF-8 costs one ?";
    EXPECT_EQ(reader.ReadName(), "") << "at the end of the file the name is empty";
    reader.Seek(0);
    EXPECT_TRUE(reader.NameEquals("foo"));
    reader.Seek(0);
    EXPECT_FALSE(reader.NameEquals("fo"));
    reader.Seek(4);
    EXPECT_TRUE(reader.NameEquals("b\xE9r")) << "a name that runs into the end ends there";
}

} // namespace
} // namespace divevavavozo
