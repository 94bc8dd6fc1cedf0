#pragma once

#include "engine/elf/elfscan.h"
#include "engine/mips/opcodes.h"
#include "engine/text/hexword.h"

#include <optional>

namespace divevavavozo {

// A J: an absolute jump within the 256 MiB region of the word after it.
constexpr bool IsJumpWord(HexWord word)
{
    return mips::Opcode(word.Value()) == mips::J;
}

HexWord JumpTarget(HexWord word, HexWord at);

// B (BEQ $zero, $zero) from `at` to `target`, when the 16-bit offset
// reaches it.
std::optional<HexWord> RelativeJumpWord(HexWord at, HexWord target);

// The B that replaces the J `word` at `at`: when its target lies in .text
// and within the branch's reach.
std::optional<HexWord> RewrittenJump(HexWord word, HexWord at, const TextSectionInfo& text);

} // namespace divevavavozo
