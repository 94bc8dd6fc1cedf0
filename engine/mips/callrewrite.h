#pragma once

#include "engine/mips/address.h"
#include "engine/common/word.h"

#include <cstdint>

namespace divevavavozo {

// A JAL into the 1 MiB region whose field starts with the bits 110100.
constexpr bool IsCallWord(Word word)
{
    return (word.Value() >> 20) == 0x0F4;
}

constexpr Word CallTarget(Word word, Word textAddress)
{
    return Word((textAddress.Value() & ~Low20Bits) | ((word.Value() * 4u) & Low20Bits));
}

// In words from the instruction after the branch, from the low 20 bits only.
constexpr std::int64_t CallBranchOffset(Word currentAddress, Word target)
{
    return -1 - WordDistance(Word(currentAddress.Value() & Low20Bits), Word(target.Value() & Low20Bits));
}

// BAL (BGEZAL $zero) from currentAddress towards target.
constexpr Word RelativeCallWord(Word currentAddress, Word target)
{
    return Word(0x04110000u | (static_cast<std::uint32_t>(CallBranchOffset(currentAddress, target)) & 0xFFFFu));
}

// False when the branch offset of RelativeCallWord cannot hold the distance,
// so the rewritten word lands somewhere else.
constexpr bool RelativeCallFits(Word currentAddress, Word target)
{
    return BranchReaches(CallBranchOffset(currentAddress, target));
}

} // namespace divevavavozo
