/*
 * Converts between UTF-8 bytes and paths through char8_t strings, which are UTF-8 whatever the
 * platform's narrow encoding is.
 */
#include "utf8path.h"

namespace divevavavozo {

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace divevavavozo
