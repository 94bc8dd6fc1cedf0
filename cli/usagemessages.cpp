/*
 * Rewords CLI11's complaints, going by the error's type and the fixed phrases in its text; a
 * message that fits none is given back unchanged.
 */
#include "cli/usagemessages.h"

#include <algorithm>

namespace divevavavozo::cli {

// CLI11 says "A excludes B" and "A: 1 required B missing".
std::string ParseErrorText(const CLI::ParseError& error)
{
    const std::string text = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        return "no INPUT: name the linked ELF object to convert, or - for standard input";
    // The 10 below is the length of " excludes ".
    if (const auto at = text.find(" excludes ");
        dynamic_cast<const CLI::ExcludesError*>(&error) && at != std::string::npos)
        return text.substr(0, at) + " and " + text.substr(at + 10) + " cannot be used together";
    const std::string required = ": 1 required ", missing = " missing";
    if (const auto at = text.find(required);
        dynamic_cast<const CLI::ArgumentMismatch*>(&error) && at != std::string::npos && text.ends_with(missing)) {
        // "--name: 1 required TEXT missing" becomes "--name needs a TEXT": the value's name is
        // what lies between the two phrases.
        const auto value = at + required.size();
        return text.substr(0, at) + " needs a " + text.substr(value, text.size() - missing.size() - value);
    }
    return text;
}

// CLI11 takes what follows "--" as positionals, as getopt does, but keeps the
// "--" itself among the extras.
std::string ExtraArgumentText(const std::vector<std::string>& extras)
{
    const auto first = std::find_if(extras.begin(), extras.end(), [](const std::string& e) { return e != "--"; });
    if (first == extras.end())
        return {};
    // A leading dash makes an option only with no "--" before it: "-x" alone is unrecognized, but
    // after "--" it is a second input, as a lone "-" is anywhere.
    if (first->size() > 1 && (*first)[0] == '-' && std::find(extras.begin(), first, "--") == first)
        return "unrecognized option '" + *first + "'";
    return "one INPUT only: '" + *first + "' is one too many";
}

} // namespace divevavavozo::cli
