#pragma once

#include "text/hexword.h"

namespace divevavavozo {

// A JAL into the 1 MiB region whose field starts with the bits 110100.
constexpr bool IsCallWord(HexWord word)
{
    return (word.Value() >> 20) == 0x0F4;
}

HexWord CallTarget(HexWord word, HexWord textAddress);

// BAL (BGEZAL $zero) from currentAddress towards target.
HexWord RelativeCallWord(HexWord currentAddress, HexWord target);

// False when the branch offset of RelativeCallWord cannot hold the distance,
// so the rewritten word lands somewhere else.
bool RelativeCallFits(HexWord currentAddress, HexWord target);

} // namespace divevavavozo
