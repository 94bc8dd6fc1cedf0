// Which function a word belongs to, searched from anywhere: the search
// outwards from a nearby function finds what the whole search finds.

#include "engine/mips/codeowners.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace divevavavozo {
namespace {

constexpr std::uint32_t Text = 0x9D000000;

ElfScanResult Functions(int count)
{
    ElfScanResult scan;
    scan.TextAddress = Word(Text);
    scan.TextSize = 16 * static_cast<std::uint32_t>(count) + 64;
    // Every third one a static helper, unlisted; every fifth starts 8 bytes later.
    for (int i = 0; i < count; ++i) {
        FunctionEntry entry{Word(Text + 32 + 16 * static_cast<std::uint32_t>(i) + (i % 5 == 0 ? 8 : 0)),
                            "f" + std::to_string(i)};
        (i % 3 == 0 ? scan.UnlistedFunctions : scan.Functions).push_back(entry);
    }
    // Not at a word: owns nothing.
    scan.Functions.push_back({Word(Text + 2), "odd"});
    return scan;
}

TEST(CodeOwners, SearchFromNearbyFindsTheSameOwner)
{
    const ElfScanResult scan = Functions(200);
    const CodeOwners owners(scan);
    ASSERT_EQ(owners.Functions().size(), 200u);
    for (std::uint32_t address = Text; address < Text + scan.TextSize + 32; address += 4) {
        const std::uint32_t owner = owners.OwnerOf(Word(address));
        for (std::uint32_t near : {0u, 1u, 7u, 99u, 100u, 150u, 199u, CodeOwners::None})
            ASSERT_EQ(owners.OwnerNear(Word(address), near), owner) << std::hex << address << " from " << near;
    }
    EXPECT_EQ(owners.OwnerOf(Word(Text + 28)), CodeOwners::None);
    EXPECT_EQ(owners.Owner(Word(Text + 4)), "the code at 9D000004");
    EXPECT_EQ(owners.Owner(Word(Text + 52)), "f1");
    EXPECT_FALSE(owners.Functions()[0].Listed);
    EXPECT_TRUE(owners.Functions()[1].Listed);
    EXPECT_EQ(owners.Target(Word(Text + 48)), "f1 (9D000030)");
    EXPECT_EQ(owners.Target(Word(Text + 52)), "9D000034");
}

} // namespace
} // namespace divevavavozo
