#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32

namespace divevavavozo {

// The Windows API speaks UTF-16; the engine's text and paths are UTF-8.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace divevavavozo

#endif
