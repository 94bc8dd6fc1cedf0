// Which stretch of a read-only section an address means: the object it
// names or lies in, each whole; more where the address may be offset from
// what it means.

#include "engine/mips/datastretch.h"

#include <gtest/gtest.h>

namespace divevavavozo {
namespace {

// .rodata at 9D008100: strings (a label, no size), small at 9D008120 (8
// bytes), a gap, large at 9D008140 (64 bytes), whose third word holds an
// address.
ObjectSection Rodata()
{
    ObjectSection section;
    section.Name = ".rodata";
    section.Address = 0x9D008100;
    section.Size = 0x80;
    section.Symbols = {{0x9D008100, 0x9D008100, "$LC0"},
                       {0x9D008120, 0x9D008128, "small"},
                       {0x9D008140, 0x9D008180, "large"}};
    section.AddressWords = {0x9D008148};
    return section;
}

struct StretchCase {
    const char* Name;
    std::uint32_t Address;
    DataStretch Expected;
    std::uint32_t ObjectStart = 0; // the relocation's symbol, when an object
    std::uint32_t ObjectEnd = 0;
};

void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.Name; }

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, IsWhatTheAddressMeans)
{
    const auto& c = GetParam();
    TextRelocation relocation;
    relocation.ObjectStart = c.ObjectStart;
    relocation.ObjectEnd = c.ObjectEnd;
    const DataStretch got = StretchMeant(Rodata(), c.Address, relocation);
    EXPECT_EQ(got.Start, c.Expected.Start);
    EXPECT_EQ(got.End, c.Expected.End);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Stretch,
    ::testing::Values(
        StretchCase{"TheSmallTableAlone", 0x9D008120, {0x9D008120, 0x9D008128}},
        StretchCase{"AStringUpToTheNextSymbol", 0x9D008100, {0x9D008100, 0x9D008120}},
        StretchCase{"AGapUpToTheNextObject", 0x9D008128, {0x9D008128, 0x9D008140}},
        // Inside what holds it: it may be offset from what follows, so that goes too.
        StretchCase{"OffsetIntoTheGapTakesTheNextObject", 0x9D008130, {0x9D008128, 0x9D008180}},
        StretchCase{"OffsetIntoAStringTakesTheNextObject", 0x9D008110, {0x9D008100, 0x9D008128}},
        // The relocation names the object: small - 8 for small[i - 2].
        StretchCase{"NamedObjectBeforeItsStart", 0x9D008118, {0x9D008100, 0x9D008128}, 0x9D008120, 0x9D008128},
        StretchCase{"NamedObjectInside", 0x9D008144, {0x9D008140, 0x9D008180}, 0x9D008140, 0x9D008180},
        StretchCase{"OutsideTheSectionIsAllOfIt", 0x9D0080F0, {0x9D008100, 0x9D008180}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Stretch, HoldsAnAddressOnlyWhereAWordDoes)
{
    EXPECT_TRUE(HoldsAddress(Rodata(), {0x9D008140, 0x9D008180}));
    EXPECT_FALSE(HoldsAddress(Rodata(), {0x9D008120, 0x9D008128}));
    EXPECT_FALSE(HoldsAddress(Rodata(), {0x9D00814C, 0x9D008180}));
}

TEST(Stretch, OverlappingAndTouchingOnesAreMerged)
{
    EXPECT_EQ(Merged({{0x9D008140, 0x9D008180}, {0x9D008100, 0x9D008120}, {0x9D008120, 0x9D008128},
                      {0x9D008150, 0x9D008160}}),
              (std::vector<DataStretch>{{0x9D008100, 0x9D008128}, {0x9D008140, 0x9D008180}}));
}

TEST(Stretch, IsNamedByItsObjects)
{
    EXPECT_EQ(StretchName(Rodata(), {0x9D008120, 0x9D008128}), "small");
    EXPECT_EQ(StretchName(Rodata(), {0x9D008120, 0x9D008180}), "small, large");
    EXPECT_EQ(StretchName(Rodata(), {0x9D008100, 0x9D008120}), ".rodata+0x0");
    EXPECT_EQ(StretchName(Rodata(), {0x9D008100, 0x9D008180}), ".rodata");
}

} // namespace
} // namespace divevavavozo
