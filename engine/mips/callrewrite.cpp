/*
 * Turns an absolute call word into its target address and into a branch-and-link with a 16-bit
 * word offset. Ask RelativeCallFits before RelativeCallWord, which packs the offset whether or not
 * it fits.
 */
#include "mips/callrewrite.h"

#include "mips/address.h"

#include <cstdint>

namespace divevavavozo {

namespace {

// In words from the instruction after the branch, from the low 20 bits only.
std::int64_t BranchOffset(HexWord currentAddress, HexWord target)
{
    return -1 - WordDistance(HexWord(currentAddress.Value() & Low20Bits), HexWord(target.Value() & Low20Bits));
}

} // namespace

HexWord CallTarget(HexWord word, HexWord textAddress)
{
    return HexWord((textAddress.Value() & ~Low20Bits) | ((word.Value() * 4u) & Low20Bits));
}

HexWord RelativeCallWord(HexWord currentAddress, HexWord target)
{
    // The mask keeps a negative offset's low half: -2 becomes 0xFFFE.
    const auto offset = static_cast<std::uint32_t>(BranchOffset(currentAddress, target)) & 0xFFFFu;
    return HexWord(0x04110000u | offset);
}

bool RelativeCallFits(HexWord currentAddress, HexWord target)
{
    const auto offset = BranchOffset(currentAddress, target);
    return offset >= -32768 && offset <= 32767;
}

} // namespace divevavavozo
