/*
 * Checks that ForWordsToLookAt hands over the same words, at the same indexes and in the same
 * order, as a loop asking MayNeedALook of each word. RandomWords makes the input as bytes, and
 * both passes read the same buffer. MayNeedALook sets the expected answer here, so its own rules
 * are not tested.
 */
#include "engine/mips/wordfilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace divevavavozo {
namespace {

using Picked = std::vector<std::pair<std::size_t, std::uint32_t>>;

// Random words, with the opcodes and registers the filter looks for made
// common, so that each kind lands in every lane of a group of four, and LUI
// halves at the edges of the range.
std::vector<std::uint8_t> RandomWords(std::size_t count, LuiRange lui, std::mt19937& random)
{
    // For the range 0 to 0xFFFF the outer edges wrap once masked to 16 bits: 0 - 1 becomes 0xFFFF
    // and 0xFFFF + 1 becomes 0, both inside the range.
    const std::uint32_t edges[] = {lui.Lowest - 1, lui.Lowest, lui.Highest, lui.Highest + 1};
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word = random();
        switch (random() % 5) {
        case 0: word = (word & 0x03FFFFFF) | ((random() % 2 ? mips::J : mips::JAL) << 26); break;
        case 1: word = (word & 0x03FF0000) | (mips::LUI << 26) | (edges[random() % 4] & 0xFFFF); break;
        // Only bits 21 to 25 are replaced, so the opcode stays random.
        case 2: word = (word & ~(31u << 21)) | (mips::GlobalPointer << 21); break;
        default: break;
        }
        // Lowest byte first, to match LoadLittleEndian in the test.
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    }
    return bytes;
}

TEST(WordFilter, PicksWhatAPlainLoopPicks)
{
    // A fixed seed repeats the same words on each run; the cases share the generator, so changing
    // one alters those after it.
    std::mt19937 random(20261222);
    // Counts below, at and past a group of four: 7 leaves three words over, 1001 leaves one.
    for (const std::size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 64u, 1001u}) {
        for (const LuiRange lui : {LuiRange{}, LuiRange{0x9D00, 0x9D01}, LuiRange{0, 0xFFFF}, LuiRange{0x8000, 0x8000}}) {
            const auto bytes = RandomWords(count, lui, random);
            Picked filtered;
            ForWordsToLookAt(bytes.data(), count, lui,
                             [&](std::size_t at, std::uint32_t word) { filtered.emplace_back(at, word); });
            Picked plain;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t word = LoadLittleEndian(bytes.data() + 4 * i);
                if (wordfilter::MayNeedALook(word, lui))
                    plain.emplace_back(i, word);
            }
            EXPECT_EQ(filtered, plain) << count << " words, LUI " << lui.Lowest << " to " << lui.Highest;
        }
    }
}

} // namespace
} // namespace divevavavozo
