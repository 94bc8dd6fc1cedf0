#include "mips/address.h"

namespace divevavavozo {

std::int64_t WordDistance(HexWord a, HexWord b)
{
    // C++ division truncates towards zero, as the distance requires.
    return (static_cast<std::int64_t>(a.Value()) - static_cast<std::int64_t>(b.Value())) / 4;
}

HexWord MainOffset(std::optional<HexWord> mainAddress, HexWord textAddress)
{
    const std::uint32_t main = mainAddress ? mainAddress->Value() & Low20Bits : 0;
    const auto distance = WordDistance(HexWord(main), HexWord(textAddress.Value() & Low20Bits));
    return HexWord(static_cast<std::uint32_t>(distance));
}

} // namespace divevavavozo
