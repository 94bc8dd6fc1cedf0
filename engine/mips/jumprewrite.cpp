/*
 * Turns an absolute J into a PC-relative B by decoding its target, checking that .text holds it,
 * and encoding the distance.
 */
#include "engine/mips/jumprewrite.h"

#include "engine/mips/address.h"

#include <cstdint>

namespace divevavavozo {

Word JumpTarget(Word word, Word at)
{
    // The region comes from at + 4: a J at 0x0FFFFFFC jumps within 0x10000000.
    return Word(((at.Value() + 4u) & 0xF0000000u) | ((word.Value() & 0x03FFFFFFu) << 2));
}

std::optional<Word> RelativeJumpWord(Word at, Word target)
{
    // Signed 64-bit keeps backward distances negative; a jump to itself gives -4 / 4 = -1.
    const std::int64_t offset =
        (static_cast<std::int64_t>(target.Value()) - (static_cast<std::int64_t>(at.Value()) + 4)) / 4;
    if (!BranchReaches(offset))
        return std::nullopt;
    return Word(0x10000000u | (static_cast<std::uint32_t>(offset) & 0xFFFFu));
}

std::optional<Word> RewrittenJump(Word word, Word at, const TextSectionInfo& text)
{
    const Word target = JumpTarget(word, at);
    if (!text.Holds(target))
        return std::nullopt;
    return RelativeJumpWord(at, target);
}

} // namespace divevavavozo
