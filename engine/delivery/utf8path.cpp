/*
 * Goes through std::u8string, whose type tells std::filesystem that the bytes are UTF-8.
 */
#include "engine/delivery/utf8path.h"

namespace divevavavozo {

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace divevavavozo
