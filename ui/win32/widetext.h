#pragma once

#include <string>
#include <string_view>

namespace divevavavozo::win32 {

// The Windows API speaks UTF-16; the engine's text and paths are UTF-8.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace divevavavozo::win32
