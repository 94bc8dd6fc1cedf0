#include "engine/text/hexword.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DIVEVAVAVOZO_SSE2 1
#endif

namespace divevavavozo {

void WriteSpacedWords(std::span<const Word> words, char* out)
{
    std::size_t i = 0;
#ifdef DIVEVAVAVOZO_SSE2
    // Two words at a time: sixteen nibbles spread to a byte each, then made
    // digits, all in one register.
    const auto swap = [](std::uint32_t v) {
        return std::uint64_t{(v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24)};
    };
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i letterGap = _mm_set1_epi8('A' - '9' - 1);
    const __m128i zero = _mm_set1_epi8('0');
    for (; i + 2 <= words.size(); i += 2, out += 18) {
        // Most significant byte first, so the digits come out in reading order.
        const std::uint64_t pair = swap(words[i].Value()) | (swap(words[i + 1].Value()) << 32);
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pair));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowNibble);
        const __m128i low = _mm_and_si128(bytes, lowNibble);
        const __m128i nibbles = _mm_unpacklo_epi8(high, low);
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), letterGap);
        const __m128i digits = _mm_add_epi8(nibbles, _mm_add_epi8(letters, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), digits);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 9), _mm_unpackhi_epi64(digits, digits));
        out[8] = ' ';
        out[17] = ' ';
    }
#endif
    for (; i < words.size(); ++i, out += 9) {
        WriteHexDigits(words[i], out);
        out[8] = ' ';
    }
}

} // namespace divevavavozo
