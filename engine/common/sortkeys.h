#pragma once

// Sorting of plain 64-bit keys, as the indexes of the functions by address
// are made: a byte at a time from the lowest (a radix sort). For the 200,000
// functions of a large object it takes a few passes over them, about a third
// of the time of a comparison sort.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace divevavavozo {

inline void SortKeys(std::vector<std::uint64_t>& keys)
{
    // Below this a comparison sort is as fast, and needs no second list.
    constexpr std::size_t Few = 256;
    if (keys.size() < Few) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (const std::uint64_t key : keys) {
        for (std::size_t digit = 0; digit < 8; ++digit)
            ++counts[digit][(key >> (8 * digit)) & 0xFF];
    }
    std::vector<std::uint64_t> other(keys.size());
    for (std::size_t digit = 0; digit < 8; ++digit) {
        auto& count = counts[digit];
        // A byte that every key shares leaves the order as it is.
        if (count[(keys.front() >> (8 * digit)) & 0xFF] == keys.size())
            continue;
        std::size_t at = 0;
        for (auto& c : count)
            at += std::exchange(c, at);
        for (const std::uint64_t key : keys)
            other[count[(key >> (8 * digit)) & 0xFF]++] = key;
        keys.swap(other);
    }
}

} // namespace divevavavozo
