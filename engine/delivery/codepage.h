#pragma once

#include "engine/common/bytesink.h"

#include <string_view>

namespace divevavavozo {

// Turns UTF-8 text into the system's 8-bit code page (the ANSI code page on
// Windows, the locale's character set elsewhere), a character the code page
// lacks becoming "?". Works in pieces so a large text is never held twice.
// Gives false when the sink, which takes the encoded bytes, stopped it.
bool EncodeToCodePage(std::string_view utf8, const ByteSink& sink);

} // namespace divevavavozo
