#pragma once

// The shape of the BASIC text.

#include <cstddef>
#include <string_view>

namespace divevavavozo {

// The start of every data line and offset line.
inline constexpr std::string_view IndentPrefix = "    ";

// Line break inside the BASIC text and the help message.
inline constexpr std::string_view LineBreak = "\r\n";

// What opens a data line in the text: the break that ends the line before,
// then the indent.
inline constexpr std::string_view DataLineStart = "\r\n    ";
static_assert(DataLineStart.substr(0, 2) == LineBreak && DataLineStart.substr(2) == IndentPrefix);

inline constexpr std::size_t WordsPerLine = 8;

// Eight digits and a space.
inline constexpr std::size_t WordWidth = 9;

} // namespace divevavavozo
