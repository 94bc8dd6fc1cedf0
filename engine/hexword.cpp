#include "hexword.h"

#include <array>

namespace divevavavozo {

namespace {

constexpr std::uint32_t Low20Bits = 0xFFFFF;

constexpr std::array<char, 512> MakeByteTexts()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> texts{};
    for (int b = 0; b < 256; ++b) {
        texts[2 * b] = digits[b >> 4];
        texts[2 * b + 1] = digits[b & 15];
    }
    return texts;
}

constexpr std::array<char, 512> ByteTexts = MakeByteTexts();

std::int64_t BranchOffset(HexWord currentAddress, HexWord target)
{
    return -1 - WordDistance(HexWord(currentAddress.Value() & Low20Bits), HexWord(target.Value() & Low20Bits));
}

} // namespace

std::string_view ByteText(std::uint8_t byte)
{
    return {&ByteTexts[2 * byte], 2};
}

std::string HexWord::Text() const
{
    std::string text;
    AppendTo(text);
    return text;
}

void HexWord::AppendTo(std::string& out) const
{
    char text[8];
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(value_ >> (24 - 8 * i));
        text[2 * i] = ByteTexts[2 * byte];
        text[2 * i + 1] = ByteTexts[2 * byte + 1];
    }
    out.append(text, sizeof text);
}

HexWord NextAddress(HexWord address)
{
    return HexWord(address.Value() + 4u);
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

bool IsCallWord(HexWord word)
{
    return (word.Value() >> 20) == 0x0F4;
}

HexWord CallTarget(HexWord word, HexWord textAddress)
{
    return HexWord((textAddress.Value() & ~Low20Bits) | ((word.Value() * 4u) & Low20Bits));
}

HexWord RelativeCallWord(HexWord currentAddress, HexWord target)
{
    const auto offset = static_cast<std::uint32_t>(BranchOffset(currentAddress, target)) & 0xFFFFu;
    return HexWord(0x04110000u | offset);
}

bool RelativeCallFits(HexWord currentAddress, HexWord target)
{
    const auto offset = BranchOffset(currentAddress, target);
    return offset >= -32768 && offset <= 32767;
}

} // namespace divevavavozo
