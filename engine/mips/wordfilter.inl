#pragma once

#include "engine/common/word.h"
#include "engine/mips/opcodes.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DIVEVAVAVOZO_WORDFILTER_SSE2 1
#endif

namespace divevavavozo {

namespace wordfilter {

constexpr bool MayNeedALook(std::uint32_t word, LuiRange lui)
{
    const std::uint32_t opcode = mips::Opcode(word);
    const std::uint32_t upper = word & 0xFFFF;
    return opcode == mips::J || opcode == mips::JAL ||
           (opcode == mips::LUI && upper >= lui.Lowest && upper <= lui.Highest) ||
           mips::BaseRegister(word) == mips::GlobalPointer;
}

} // namespace wordfilter

template <typename Look>
void ForWordsToLookAt(const std::uint8_t* bytes, std::size_t count, LuiRange lui, Look look)
{
    std::size_t i = 0;
#ifdef DIVEVAVAVOZO_WORDFILTER_SSE2
    // x86 is little-endian, as the words are.
    const __m128i jump = _mm_set1_epi32(mips::J), call = _mm_set1_epi32(mips::JAL);
    const __m128i luiOpcode = _mm_set1_epi32(mips::LUI);
    const __m128i field = _mm_set1_epi32(31), gp = _mm_set1_epi32(mips::GlobalPointer);
    // Halves below 2^16 compare as signed numbers without surprise.
    const __m128i half = _mm_set1_epi32(0xFFFF);
    const __m128i belowLowest = _mm_set1_epi32(static_cast<int>(lui.Lowest) - 1);
    const __m128i aboveHighest = _mm_set1_epi32(static_cast<int>(lui.Highest) + 1);
    for (; i + 4 <= count; i += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
        const __m128i opcode = _mm_srli_epi32(words, 26);
        const __m128i base = _mm_and_si128(_mm_srli_epi32(words, 21), field);
        const __m128i upper = _mm_and_si128(words, half);
        const __m128i luiInRange =
            _mm_and_si128(_mm_cmpeq_epi32(opcode, luiOpcode),
                          _mm_and_si128(_mm_cmpgt_epi32(upper, belowLowest), _mm_cmplt_epi32(upper, aboveHighest)));
        const __m128i wanted =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(opcode, jump), _mm_cmpeq_epi32(opcode, call)),
                         _mm_or_si128(luiInRange, _mm_cmpeq_epi32(base, gp)));
        for (int mask = _mm_movemask_ps(_mm_castsi128_ps(wanted)); mask != 0; mask &= mask - 1)
        {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            look(at, LoadLittleEndian(bytes + 4 * at));
        }
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t word = LoadLittleEndian(bytes + 4 * i);
        if (wordfilter::MayNeedALook(word, lui))
            look(i, word);
    }
}

} // namespace divevavavozo
