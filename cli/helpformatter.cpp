/*
 * Lays out --help in two columns: options in the first 24, and descriptions broken by Wrapped to
 * the 56 that remain of 80.
 */
#include "cli/helpformatter.h"

#include <sstream>

namespace divevavavozo::cli {

namespace {

constexpr std::size_t HelpWidth = 80;
constexpr std::size_t OptionColumn = 24;

} // namespace

HelpFormatter::HelpFormatter()
{
    column_width(OptionColumn);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const
{
    // A flag has type size 0 and INPUT an empty type name, so neither shows a value.
    return option->get_type_size() == 0 || option->get_type_name().empty() ? "" : " " + option->get_type_name();
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const
{
    return Wrapped(option->get_description(), HelpWidth - OptionColumn);
}

std::string Wrapped(const std::string& text, std::size_t width)
{
    std::istringstream words(text);
    std::string wrapped;
    std::size_t lineLength = 0;
    for (std::string word; words >> word;) {
        // The 1 is the space before the word: at width 10, "abcd" and "efghi" just fit (4 + 1 +
        // 5).
        if (lineLength != 0 && lineLength + 1 + word.size() > width) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength != 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped;
}

} // namespace divevavavozo::cli
