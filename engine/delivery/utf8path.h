#pragma once

#include <filesystem>
#include <string_view>

namespace divevavavozo {

// Paths travel as UTF-8 text; this keeps non-ASCII names intact on every
// platform (a plain narrow string would go through the ANSI code page on
// Windows).
std::filesystem::path PathFromUtf8(std::string_view utf8);

} // namespace divevavavozo
