#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace divevavavozo::cli {

// --help as GNU tools give it: within 80 columns, each option with the name
// of its value only, its description wrapped beside it.
class HelpFormatter final : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

// `text` broken at spaces into lines of at most `width` characters, joined
// by '\n'; a longer word keeps a line of its own.
std::string Wrapped(const std::string& text, std::size_t width);

} // namespace divevavavozo::cli
