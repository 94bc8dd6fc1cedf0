#pragma once

#include "engine/common/word.h"

#include <cstdint>
#include <optional>

namespace divevavavozo {

// The part of an address that the 1 MiB region's calls carry.
inline constexpr std::uint32_t Low20Bits = 0xFFFFF;

constexpr Word NextAddress(Word address)
{
    return Word(address.Value() + 4u);
}

// Distance in words between two addresses, truncating towards zero (as C++
// division does).
constexpr std::int64_t WordDistance(Word a, Word b)
{
    return (static_cast<std::int64_t>(a.Value()) - static_cast<std::int64_t>(b.Value())) / 4;
}

// True when a branch's signed 16-bit field holds `offset`, in words from the
// instruction after the branch.
constexpr bool BranchReaches(std::int64_t offset)
{
    return offset >= -32768 && offset <= 32767;
}

// Entry point of main inside a block that starts at textAddress, from the
// low 20 bits of both; an absent main counts as address 0.
Word MainOffset(std::optional<Word> mainAddress, Word textAddress);

} // namespace divevavavozo
