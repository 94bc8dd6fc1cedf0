#pragma once

#include "text/hexword.h"

#include <optional>

namespace divevavavozo {

// A J: an absolute jump within the 256 MiB region of the word after it.
constexpr bool IsJumpWord(HexWord word)
{
    return (word.Value() >> 26) == 2;
}

HexWord JumpTarget(HexWord word, HexWord at);

// B (BEQ $zero, $zero) from `at` to `target`, when the 16-bit offset
// reaches it.
std::optional<HexWord> RelativeJumpWord(HexWord at, HexWord target);

} // namespace divevavavozo
