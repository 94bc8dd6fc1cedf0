#pragma once

#include <cstddef>
#include <cstdint>

namespace divevavavozo {

// The upper halves of addresses that a LUI may build and that matter.
struct LuiRange {
    std::uint32_t Lowest = 1;
    std::uint32_t Highest = 0; // below Lowest: none
};

// Gives the indices and values, in order, of the little-endian words among
// `count` at `bytes` that may need a closer look: a J, a JAL, a LUI within `lui`, or one
// whose base register field names $gp. Most words are none of these, so they
// are told apart four at a time where the processor allows.
template <typename Look>
void ForWordsToLookAt(const std::uint8_t* bytes, std::size_t count, LuiRange lui, Look look);

} // namespace divevavavozo

#include "engine/mips/wordfilter.inl"
