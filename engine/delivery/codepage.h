#pragma once

#include <functional>
#include <string_view>

namespace divevavavozo {

// Receives the encoded bytes piece by piece; false stops the encoding.
using ByteSink = std::function<bool(std::string_view bytes)>;

// Turns UTF-8 text into the system's 8-bit code page (the ANSI code page on
// Windows, the locale's character set elsewhere), a character the code page
// lacks becoming "?". Works in pieces so a large text is never held twice.
// Gives false when the sink stopped it.
bool EncodeToCodePage(std::string_view utf8, const ByteSink& sink);

} // namespace divevavavozo
