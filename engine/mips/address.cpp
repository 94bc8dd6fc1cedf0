#include "engine/mips/address.h"

namespace divevavavozo {

HexWord MainOffset(std::optional<HexWord> mainAddress, HexWord textAddress)
{
    const std::uint32_t main = mainAddress ? mainAddress->Value() & Low20Bits : 0;
    const auto distance = WordDistance(HexWord(main), HexWord(textAddress.Value() & Low20Bits));
    return HexWord(static_cast<std::uint32_t>(distance));
}

} // namespace divevavavozo
