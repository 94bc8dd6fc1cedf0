#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace divevavavozo {

// The largest object the signed 32-bit offsets of the format can address.
inline constexpr std::int64_t MaxSourceSize = 0x7FFFFFFF;

// Reads the whole file (path in UTF-8) into `bytes`. Gives the cause when it
// cannot.
std::optional<std::string> LoadSourceFile(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace divevavavozo
