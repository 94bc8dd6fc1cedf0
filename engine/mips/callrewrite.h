#pragma once

#include "engine/mips/address.h"
#include "engine/text/hexword.h"

#include <cstdint>

namespace divevavavozo {

// A JAL into the 1 MiB region whose field starts with the bits 110100.
constexpr bool IsCallWord(HexWord word)
{
    return (word.Value() >> 20) == 0x0F4;
}

constexpr HexWord CallTarget(HexWord word, HexWord textAddress)
{
    return HexWord((textAddress.Value() & ~Low20Bits) | ((word.Value() * 4u) & Low20Bits));
}

// In words from the instruction after the branch, from the low 20 bits only.
constexpr std::int64_t CallBranchOffset(HexWord currentAddress, HexWord target)
{
    return -1 - WordDistance(HexWord(currentAddress.Value() & Low20Bits), HexWord(target.Value() & Low20Bits));
}

// BAL (BGEZAL $zero) from currentAddress towards target.
constexpr HexWord RelativeCallWord(HexWord currentAddress, HexWord target)
{
    return HexWord(0x04110000u | (static_cast<std::uint32_t>(CallBranchOffset(currentAddress, target)) & 0xFFFFu));
}

// False when the branch offset of RelativeCallWord cannot hold the distance,
// so the rewritten word lands somewhere else.
constexpr bool RelativeCallFits(HexWord currentAddress, HexWord target)
{
    const auto offset = CallBranchOffset(currentAddress, target);
    return offset >= -32768 && offset <= 32767;
}

} // namespace divevavavozo
