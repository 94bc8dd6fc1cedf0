/*
 * Checks that SortKeys puts 64-bit keys in the same order as std::sort. Each case carries its own
 * keys, built by the helpers when the suite is set up, and the one test sorts a copy each way and
 * compares. The random helpers start from fixed seeds, so a failing case comes back with the same
 * keys on the next run.
 */
#include "engine/common/sortkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace divevavavozo {
namespace {

struct SortCase {
    // Becomes part of the test's name, so GoogleTest needs it to be unique and free of spaces and
    // punctuation.
    const char* Name;
    std::vector<std::uint64_t> Keys;
};

// Keys shaped as the indexes make them: an address over a place, so that
// most bytes are shared, some by every key.
std::vector<std::uint64_t> AddressKeys(std::size_t count, std::size_t addresses)
{
    std::mt19937 random(1);
    std::vector<std::uint64_t> keys;
    for (std::size_t place = 0; place < count; ++place) {
        const std::uint64_t address = 0x9D000000u + 4 * (random() % addresses);
        // The address fills the upper half and decides the order; the place settles ties and keeps
        // keys distinct. Address 0x9D000004 at place 7 gives 0x9D00000400000007. The address must
        // be 64 bits wide for this shift.
        keys.push_back(address << 32 | place);
    }
    return keys;
}

std::vector<std::uint64_t> RandomKeys(std::size_t count)
{
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> keys(count);
    for (auto& key : keys)
        key = random();
    return keys;
}

class SortKeysCase : public testing::TestWithParam<SortCase> {};

TEST_P(SortKeysCase, SortsAsAComparisonSortDoes)
{
    std::vector<std::uint64_t> keys = GetParam().Keys;
    std::vector<std::uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    SortKeys(keys);
    EXPECT_EQ(keys, expected);
}

std::vector<std::uint64_t> Repeated(std::size_t count, std::uint64_t key)
{
    return std::vector<std::uint64_t>(count, key);
}

std::vector<std::uint64_t> Descending(std::size_t count)
{
    std::vector<std::uint64_t> keys;
    // Counting stops before zero, as an unsigned index could not go below it. The upper part falls
    // with each key, so the input is exactly reversed: 2000 gives 0x7D000000000D0, with zero bytes
    // between its two parts.
    for (std::size_t i = count; i > 0; --i)
        keys.push_back(std::uint64_t{i} << 40 | (i & 0xFF));
    return keys;
}

// The few keys include a duplicate, zero and the largest value. Three addresses over 3000 places
// make long runs that differ only in the place.
INSTANTIATE_TEST_SUITE_P(Keys, SortKeysCase,
                         testing::Values(SortCase{"Empty", {}}, SortCase{"One", {42}},
                                         SortCase{"Few", {5, 3, ~std::uint64_t{0}, 0, 3}},
                                         SortCase{"AddressesOverPlaces", AddressKeys(5000, 10000)},
                                         SortCase{"ManyAtEachAddress", AddressKeys(3000, 3)},
                                         SortCase{"AllBytesDiffer", RandomKeys(4000)},
                                         SortCase{"AllEqual", Repeated(1000, 0x9D00000400000007)},
                                         SortCase{"Descending", Descending(2000)}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
