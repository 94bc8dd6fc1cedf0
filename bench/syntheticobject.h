#pragma once

// Large, deterministic ELF32 objects for the benchmarks: a .text of
// plausible MIPS32 code cut into many global functions that call each
// other, and a small main at the end.

#include <cstdint>
#include <vector>

namespace divevavavozo::bench {

inline constexpr std::uint32_t SyntheticTextAddress = 0x9D000000;

struct ObjectShape {
    std::uint32_t TextBytes = 1u << 20; // a multiple of 4
    std::uint32_t Functions = 100;      // global functions besides main
    // Bodies of random words instead of plausible code: a hostile object,
    // whose every function draws warnings of many kinds.
    bool RandomWords = false;
};

// The smallest .text a shape may ask for: every function needs room for
// its prologue, a little body and its epilogue.
std::uint64_t MinimumTextBytes(std::uint32_t functions);

// The same shape always gives the same bytes.
std::vector<std::uint8_t> MakeSyntheticObject(const ObjectShape& shape);

} // namespace divevavavozo::bench
