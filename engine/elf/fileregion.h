#pragma once

#include <cstdint>

namespace divevavavozo {

// True when `size` bytes from `offset` lie inside a file of `fileLength`
// bytes. Offsets and sizes come from the object, so the sum is worked in 64
// bits: one past 2^31 lies outside every file this tool reads instead of
// wrapping into it.
constexpr bool RegionInFile(std::int64_t offset, std::int64_t size, std::int64_t fileLength)
{
    return offset >= 0 && size >= 0 && offset <= fileLength && size <= fileLength - offset;
}

} // namespace divevavavozo
