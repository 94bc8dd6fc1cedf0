#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace divevavavozo {

// The length of the well-formed UTF-8 character at the start of `text`, or 0
// when its first byte starts none (a Latin-1 byte of a file name, say).
std::size_t Utf8CharacterLength(std::string_view text);

// The bytes as UTF-8: each well-formed character as it is, each byte that
// starts none as one "?".
std::string WellFormedUtf8(std::string_view bytes);

} // namespace divevavavozo
