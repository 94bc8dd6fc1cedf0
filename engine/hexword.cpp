/*
 * Renders 32-bit words as hexadecimal text and does the address arithmetic that turns absolute
 * calls into relative ones. CallTarget recovers the address a call word names and RelativeCallWord
 * encodes a branch to it. RelativeCallFits shares its BranchOffset, so check and encoding agree.
 */
#include "hexword.h"

namespace divevavavozo {

namespace {

constexpr std::uint32_t Low20Bits = 0xFFFFF;

std::int64_t BranchOffset(HexWord currentAddress, HexWord target)
{
    // A branch counts from the word after it, hence the -1: from 0x100 to 0x110 the distance is -4
    // and the offset 3.
    return -1 - WordDistance(HexWord(currentAddress.Value() & Low20Bits), HexWord(target.Value() & Low20Bits));
}

} // namespace

std::string HexWord::Text() const
{
    std::string text;
    AppendTo(text);
    return text;
}

void HexWord::AppendTo(std::string& out) const
{
    char text[8];
    WriteTo(text);
    out.append(text, sizeof text);
}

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

HexWord CallTarget(HexWord word, HexWord textAddress)
{
    return HexWord((textAddress.Value() & ~Low20Bits) | ((word.Value() * 4u) & Low20Bits));
}

HexWord RelativeCallWord(HexWord currentAddress, HexWord target)
{
    // The mask keeps 16 bits, so an offset out of range wraps silently.
    const auto offset = static_cast<std::uint32_t>(BranchOffset(currentAddress, target)) & 0xFFFFu;
    return HexWord(0x04110000u | offset);
}

bool RelativeCallFits(HexWord currentAddress, HexWord target)
{
    const auto offset = BranchOffset(currentAddress, target);
    return offset >= -32768 && offset <= 32767;
}

} // namespace divevavavozo
