#include "engine/elf/sourcefile.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace divevavavozo {
namespace {

using testing::TempFolder;

// Large files are read in stretches on several threads; every byte must
// land where it belongs, also where the last stretch is short or odd.
class SourceFileSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SourceFileSizes, ReadsEveryByteInPlace)
{
    TempFolder folder;
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    std::string bytes(GetParam(), '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    testing::WriteFileBytes(folder.Path() / "object.elf", bytes);

    const auto loaded = LoadSourceFile(folder / "object.elf");
    ASSERT_TRUE(loaded) << loaded.Why();
    const auto view = loaded->View();
    ASSERT_EQ(view.size(), bytes.size());
    EXPECT_TRUE(std::equal(view.begin(), view.end(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
}

constexpr std::size_t MiB = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(Sizes, SourceFileSizes,
                         ::testing::Values(std::size_t{1}, 4 * MiB - 1, 8 * MiB, 8 * MiB + 3, 33 * MiB + 4097));

TEST(SourceFile, RefusesAFolder)
{
    TempFolder folder;
    const auto loaded = LoadSourceFile(folder.Path().string());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Why(), "it is a folder, not a file");
}

} // namespace
} // namespace divevavavozo
