#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace divevavavozo {

// Where the text holds its first control character: a C0 control, DEL, or
// a C1 control as UTF-8 (C2 80 to C2 9F); npos where it holds none.
std::size_t FirstControl(std::string_view text);

// Appends the text with each control character shown as an escape (\n, \r,
// \t, else \xNN for each of its bytes), so that a name taken from an object
// can neither break a line of text nor reach a terminal as a command.
void AppendShowingControls(std::string& to, std::string_view text);

std::string ShowingControls(std::string_view text);

} // namespace divevavavozo
