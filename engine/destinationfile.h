#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace divevavavozo {

// Replaces the destination (path in UTF-8) with the text in the system's
// 8-bit code page. Refuses a destination that is the source itself. Gives the
// message to show when nothing was written.
std::optional<std::string> WriteDestinationFile(const std::string& destination, const std::string& source,
                                                std::string_view text);

} // namespace divevavavozo
