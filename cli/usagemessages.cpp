#include "cli/usagemessages.h"

namespace divevavavozo::cli {

// CLI11 says "A excludes B" and "A: 1 required B missing".
std::string ParseErrorText(const CLI::ParseError& error)
{
    const std::string text = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        return "no INPUT: name the linked ELF object to convert, or - for standard input";
    if (const auto at = text.find(" excludes ");
        dynamic_cast<const CLI::ExcludesError*>(&error) && at != std::string::npos)
        return text.substr(0, at) + " and " + text.substr(at + 10) + " cannot be used together";
    const std::string required = ": 1 required ", missing = " missing";
    if (const auto at = text.find(required);
        dynamic_cast<const CLI::ArgumentMismatch*>(&error) && at != std::string::npos && text.ends_with(missing)) {
        const auto value = at + required.size();
        return text.substr(0, at) + " needs a " + text.substr(value, text.size() - missing.size() - value);
    }
    return text;
}

std::string ExtraArgumentText(const std::vector<std::string>& extras)
{
    if (extras.empty())
        return {};
    if (extras.front().size() > 1 && extras.front()[0] == '-')
        return "unrecognized option '" + extras.front() + "'";
    return "one INPUT only: '" + extras.front() + "' is one too many";
}

} // namespace divevavavozo::cli
