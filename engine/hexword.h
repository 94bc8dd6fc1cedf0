#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace divevavavozo {

namespace detail {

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

// The two digits of every byte value, so a word is written with four lookups.
inline constexpr std::array<char, 512> ByteTexts = MakeByteTexts();

} // namespace detail

// A 32-bit value that the user sees as eight uppercase hexadecimal digits.
// It keeps the number and renders the text on demand: every HexWord this
// program makes is uppercase, so equal texts and equal values coincide.
class HexWord {
public:
    constexpr HexWord() = default;
    constexpr explicit HexWord(std::uint32_t value) : value_(value) {}

    constexpr std::uint32_t Value() const { return value_; }
    std::string Text() const;
    void AppendTo(std::string& out) const;

    // Writes the eight digits at `out`, which must have room for them.
    void WriteTo(char* out) const
    {
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (value_ >> (24 - 8 * i)) & 0xFFu;
            out[2 * i] = detail::ByteTexts[2 * byte];
            out[2 * i + 1] = detail::ByteTexts[2 * byte + 1];
        }
    }

    friend constexpr bool operator==(HexWord, HexWord) = default;

private:
    std::uint32_t value_ = 0;
};

// The two uppercase hexadecimal digits of a byte, e.g. "0A".
std::string_view ByteText(std::uint8_t byte);

constexpr HexWord NextAddress(HexWord address)
{
    return HexWord(address.Value() + 4u);
}

// Distance in words between two addresses, from their low 20 bits only,
// truncating towards zero.
std::int64_t WordDistance(HexWord a, HexWord b);

// Entry point of main inside a block that starts at textAddress; an absent
// main counts as address 0.
HexWord MainOffset(std::optional<HexWord> mainAddress, HexWord textAddress);

// A JAL into the 1 MiB region whose field starts with the bits 110100.
constexpr bool IsCallWord(HexWord word)
{
    return (word.Value() >> 20) == 0x0F4;
}

HexWord CallTarget(HexWord word, HexWord textAddress);

// BAL (BGEZAL $zero) from currentAddress towards target.
HexWord RelativeCallWord(HexWord currentAddress, HexWord target);

// False when the branch offset of RelativeCallWord cannot hold the distance,
// so the rewritten word lands somewhere else.
bool RelativeCallFits(HexWord currentAddress, HexWord target);

} // namespace divevavavozo
