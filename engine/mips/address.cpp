/*
 * Turns main's address into a word offset from the block's start, wrapping to 32 bits when main
 * lies below.
 */
#include "engine/mips/address.h"

namespace divevavavozo {

Word MainOffset(std::optional<Word> mainAddress, Word textAddress)
{
    const std::uint32_t main = mainAddress ? mainAddress->Value() & Low20Bits : 0;
    const auto distance = WordDistance(Word(main), Word(textAddress.Value() & Low20Bits));
    return Word(static_cast<std::uint32_t>(distance));
}

} // namespace divevavavozo
