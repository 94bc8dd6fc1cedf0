#pragma once

#include "codepage.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace divevavavozo {

// Writes the bytes that `produce` gives to its sink into a temporary file
// beside `target`, then renames it over `target`, so a failed or interrupted
// write leaves any earlier file whole. Gives the cause when it fails.
std::optional<std::string> ReplaceFileAtomically(const std::filesystem::path& target,
                                                 const std::function<bool(const ByteSink&)>& produce);

} // namespace divevavavozo
