// Regions of the file and names of string tables, read only inside the
// bytes they are given.

#include "engine/elf/sectionheader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

// Sixteen bytes, the 0x10 in each failure text below.
const std::vector<std::uint8_t> File(16, 0xAB);

struct RegionCase {
    const char* Name;
    std::uint64_t Offset;
    std::uint64_t Size;
    std::string Failure; // empty: the region is given
};

// A region may end exactly at the end of the file, even an empty one that starts there, but an
// empty one that starts a byte later is refused.
TEST(FileRegion, GivesTheBytesInsideTheFileAndTheNumbersOfAnyOther)
{
    // The last two cases are for sums cut to 32 bits: 0xFFFFFFF0 + 0x20 would become 0x10, just
    // the size of the file, and 4 + 0xFFFFFFFC would become 0. Either would then look as if it
    // ended inside.
    const RegionCase cases[] = {
        {"Whole", 0, 16, ""},
        {"EmptyAtTheEnd", 16, 0, ""},
        {"Tail", 12, 4, ""},
        {"OneByteTooMany", 12, 5, "damaged (offset 0xC, size 0x5, in a file of 0x10 bytes)"},
        {"StartsPastTheEnd", 17, 0, "damaged (offset 0x11, size 0x0, in a file of 0x10 bytes)"},
        {"SumWrapsIn32Bits", 0xFFFFFFF0, 0x20, "damaged (offset 0xFFFFFFF0, size 0x20, in a file of 0x10 bytes)"},
        {"SizeNear4GiB", 4, 0xFFFFFFFC, "damaged (offset 0x4, size 0xFFFFFFFC, in a file of 0x10 bytes)"},
    };
    for (const auto& c : cases) {
        const auto region = FileRegion(File, c.Offset, c.Size, "damaged");
        if (c.Failure.empty()) {
            ASSERT_TRUE(region) << c.Name;
            // The same address, not just equal bytes: the region is a view into the file and no
            // copy, so it is valid only as long as the file's bytes are.
            EXPECT_EQ(region->data(), File.data() + c.Offset) << c.Name;
            EXPECT_EQ(region->size(), c.Size) << c.Name;
        } else {
            ASSERT_FALSE(region) << c.Name;
            EXPECT_EQ(region.Why(), c.Failure) << c.Name;
        }
    }
}

TEST(SectionHeaders, EachFieldIsReadFromItsPlace)
{
    // Two entries of 44 bytes: ten fields counting 1, 2, ... and four more bytes.
    std::vector<std::uint8_t> table(88, 0);
    for (std::size_t entry = 0; entry < 2; ++entry) {
        for (std::size_t field = 0; field < 10; ++field)
            table[44 * entry + 4 * field] = static_cast<std::uint8_t>(10 * entry + field + 1);
    }
    // The entry size has to be the stride. Fields fill 40 of the 44 bytes, and a reader stepping
    // by 40 would take the second Name from the padding and get 0, not 10 * 1 + 0 + 1 = 11.
    const auto headers = ReadSectionHeaders(table, 44);
    ASSERT_EQ(headers.size(), 2u);
    const SectionHeader& second = headers[1];
    EXPECT_EQ(second.Name, 11u);
    EXPECT_EQ(second.Type, 12u);
    EXPECT_EQ(second.Flags, 13u);
    EXPECT_EQ(second.Address, 14u);
    EXPECT_EQ(second.Offset, 15u);
    EXPECT_EQ(second.Size, 16u);
    EXPECT_EQ(second.Link, 17u);
    EXPECT_EQ(second.Info, 18u);
    EXPECT_EQ(second.Alignment, 19u);
}

// GCC writes names as UTF-8: each character stays whole, and each byte that
// starts none, a lone continuation, a cut or an overlong form, is one "?".
TEST(TableName, TakesUtf8)
{
    // "a\x80" and "b" are separate literals because a hex escape takes every hex digit after it,
    // and b is one. The last case encodes a surrogate, which UTF-8 does not allow, so its three
    // bytes give three marks.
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
        EXPECT_EQ(TableName(bytes, 0), c.Name) << c.Bytes;
    }
}

TEST(TableName, StopsAtAZeroOrTheEndOfTheTable)
{
    // The second name has no zero after it; offset 7 is the end of the table and 8 lies past it.
    const std::vector<std::uint8_t> table{'f', 'o', 'o', 0, 'b', 0xE9, 'r'};
    EXPECT_EQ(TableName(table, 0), "foo");
    EXPECT_EQ(TableName(table, 4), "b?r") << "a byte that is not UTF-8 costs one ?";
    EXPECT_EQ(TableName(table, 7), "") << "at the end of the table the name is empty";
    EXPECT_EQ(TableName(table, 8), std::nullopt) << "past it there is none";
    // The third argument bounds the name: two bytes are read, although the zero comes only after
    // three.
    EXPECT_EQ(TableName(table, 0, 2), "fo");
    EXPECT_EQ(TableName({}, 0), "");

    EXPECT_TRUE(TableNameIs(table, 0, "foo"));
    EXPECT_FALSE(TableNameIs(table, 0, "fo"));
    EXPECT_FALSE(TableNameIs(table, 0, "food"));
    // The comparison is with the raw bytes: 0xE9 matches itself here, while TableName shows it as
    // "?".
    EXPECT_TRUE(TableNameIs(table, 4, "b\xE9r")) << "a name that runs into the end of the table ends there";
    EXPECT_FALSE(TableNameIs(table, 8, ""));
}

} // namespace
} // namespace divevavavozo
