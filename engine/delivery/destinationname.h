#pragma once

#include <string>
#include <string_view>

namespace divevavavozo {

struct DestinationName {
    std::string DestinationPath; // empty when none was chosen
    std::string BaseName;
};

// The file name of `path` up to its first dot; "test" for no path.
std::string BaseNameOf(std::string_view path);

// What the window makes of a chosen file: ".bas" is appended to a file name
// without a dot; the base name is the file name up to its first dot, or
// "test" when no destination was chosen.
DestinationName NameDestination(std::string_view chosenPath);

} // namespace divevavavozo
