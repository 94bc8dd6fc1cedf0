/*
 * Checks that SourceReader puts little-endian fields together and takes bytes on either side of
 * its input as zero.
 */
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
}

TEST(SourceReader, ReadsPastTheEndAsZero)
{
    const std::vector<std::uint8_t> bytes{0x11, 0x22, 0x33};
    SourceReader reader(bytes);
    reader.Seek(1);
    // Bytes 1 and 2 are there and the next two are not, so 22 33 00 00 gives 0x3322; the position
    // stops at the size, 3.
    EXPECT_EQ(reader.ReadU32(), 0x00003322u);
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_EQ(reader.Position(), 3);
    reader.Seek(-2);
    EXPECT_EQ(reader.ReadU32(), 0x22110000u) << "bytes before the start read as zero too";
    reader.Seek(1000);
    EXPECT_EQ(reader.ReadHexWord(), H(0));
}

} // namespace
} // namespace divevavavozo
