// The words the stubs are planned on: the object's words with the calls'
// and jumps' patches, then what the block carries, the same whether a block
// is put in place on one thread or, as a merged one, on several.

#include "engine/mips/plannedwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace divevavavozo {
namespace {

struct FillCase {
    const char* Name;
    std::size_t Words; // of .text, which ends two bytes into its last word
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Filled : public ::testing::TestWithParam<FillCase> {};

TEST_P(Filled, IsTheObjectsWordsWithThePatchesThenWhatTheBlockCarries)
{
    const std::size_t words = GetParam().Words;
    constexpr std::size_t Header = 52;
    // Word i of .text holds 3i + 1; the file ends two bytes into the last.
    std::vector<std::uint8_t> source(Header + 4 * words - 2);
    for (std::size_t i = 0; i < source.size() - Header; ++i)
        source[Header + i] = static_cast<std::uint8_t>(((3 * (i / 4) + 1) >> (8 * (i % 4))) & 0xFF);
    TextSectionInfo text{Word(0x9D000000), Header, static_cast<std::uint32_t>(4 * words - 2)};
    BlockWords block;
    block.Code = {1, words};
    // Beside where the shares of a large block part, and the word cut short.
    const std::vector<std::uint64_t> patched{1, words / 2 - 1, words / 2, words / 2 + 1, words - 1};
    for (const auto word : patched)
        block.Changing().Patches.push_back({word, Word(0xF0000000u | static_cast<std::uint32_t>(word))});
    block.Changing().Appended = {Word(0xAAAA0001), Word(0xAAAA0002)};

    PlannedWords planned;
    for (int pass = 0; pass < 2; ++pass) { // the room is kept for the next block
        const auto filled = planned.Fill(source, text, block);
        ASSERT_EQ(filled.size(), words - 1 + 2);
        std::size_t wrong = 0;
        for (std::uint64_t word = 1; word < words; ++word) {
            std::uint32_t expected = static_cast<std::uint32_t>(3 * word + 1);
            if (word == words - 1)
                expected &= 0xFFFF; // the bytes past the file's end read as 0
            if (std::find(patched.begin(), patched.end(), word) != patched.end())
                expected = 0xF0000000u | static_cast<std::uint32_t>(word);
            if (filled[word - 1].Value() != expected && wrong++ < 5)
                ADD_FAILURE() << "word " << word << ": " << std::hex << filled[word - 1].Value() << " for " << expected;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(filled[words - 1].Value(), 0xAAAA0001u);
        EXPECT_EQ(filled[words].Value(), 0xAAAA0002u);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Filled,
                         ::testing::Values(FillCase{"OnOneThread", 64}, FillCase{"OnSeveralThreads", 1200001}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
