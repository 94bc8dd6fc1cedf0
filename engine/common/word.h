#pragma once

#include <cstdint>
#include <string>

namespace divevavavozo {

// A 32-bit address or instruction word, held as its number; the user sees it
// as eight uppercase hexadecimal digits.
class Word {
public:
    constexpr Word() = default;
    constexpr explicit Word(std::uint32_t value) : value_(value) {}

    constexpr std::uint32_t Value() const { return value_; }

    friend constexpr bool operator==(Word, Word) = default;

private:
    std::uint32_t value_ = 0;
};

// The 32-bit little-endian value of the four bytes at `p`.
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Writes the eight digits at `out`, which must have room for them. The word
// loop calls it for every word, so it works on all digits at once.
inline void WriteHexDigits(Word word, char* out)
{
    // One nibble a byte, the most significant nibble in the lowest byte.
    std::uint64_t v = word.Value();
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = ((v & 0x00000000000000FFull) << 56) | ((v & 0x000000000000FF00ull) << 40) |
        ((v & 0x0000000000FF0000ull) << 24) | ((v & 0x00000000FF000000ull) << 8) |
        ((v & 0x000000FF00000000ull) >> 8) | ((v & 0x0000FF0000000000ull) >> 24) |
        ((v & 0x00FF000000000000ull) >> 40) | ((v & 0xFF00000000000000ull) >> 56);
    // Nibbles of 10 and more take the 7 codes between '9' and 'A' extra.
    const std::uint64_t letters = ((v + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    v += 0x3030303030303030ull + letters * 7;
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
}

// The eight digits, for messages and the listing.
inline std::string HexText(Word word)
{
    std::string text(8, '0');
    WriteHexDigits(word, text.data());
    return text;
}

} // namespace divevavavozo
