#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace divevavavozo::cli {

// The parser's complaints in the program's own words, as GNU tools give
// them: "--output and --update cannot be used together".
std::string ParseErrorText(const CLI::ParseError& error);

// What the parser left over: an unknown option or a second input. Empty when
// nothing was.
std::string ExtraArgumentText(const std::vector<std::string>& extras);

} // namespace divevavavozo::cli
