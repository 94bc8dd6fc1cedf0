#pragma once

#include "engine/elf/elfscan.h"
#include "engine/mips/opcodes.h"
#include "engine/common/word.h"

#include <optional>

namespace divevavavozo {

// A J: an absolute jump within the 256 MiB region of the word after it.
constexpr bool IsJumpWord(Word word)
{
    return mips::Opcode(word.Value()) == mips::J;
}

Word JumpTarget(Word word, Word at);

// B (BEQ $zero, $zero) from `at` to `target`, when the 16-bit offset
// reaches it.
std::optional<Word> RelativeJumpWord(Word at, Word target);

// The B that replaces the J `word` at `at`: when its target lies in .text
// and within the branch's reach.
std::optional<Word> RewrittenJump(Word word, Word at, const TextSectionInfo& text);

} // namespace divevavavozo
