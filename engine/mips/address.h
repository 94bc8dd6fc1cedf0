#pragma once

#include "engine/text/hexword.h"

#include <cstdint>
#include <optional>

namespace divevavavozo {

// The part of an address that the 1 MiB region's calls carry.
inline constexpr std::uint32_t Low20Bits = 0xFFFFF;

constexpr HexWord NextAddress(HexWord address)
{
    return HexWord(address.Value() + 4u);
}

// Distance in words between two addresses, truncating towards zero (as C++
// division does).
constexpr std::int64_t WordDistance(HexWord a, HexWord b)
{
    return (static_cast<std::int64_t>(a.Value()) - static_cast<std::int64_t>(b.Value())) / 4;
}

// Entry point of main inside a block that starts at textAddress, from the
// low 20 bits of both; an absent main counts as address 0.
HexWord MainOffset(std::optional<HexWord> mainAddress, HexWord textAddress);

} // namespace divevavavozo
