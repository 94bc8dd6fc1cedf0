#pragma once

#include <span>
#include <string>
#include <string_view>

namespace divevavavozo::ui {

// The instructions that "Help" shows, one entry per line of the message.
std::span<const std::string_view> HelpLines();

// The same lines joined by `lineBreak`.
std::string HelpText(std::string_view lineBreak);

} // namespace divevavavozo::ui
