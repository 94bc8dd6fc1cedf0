/*
 * Checks a destination and then replaces it with the text in the code page. Links are resolved
 * first, so the checks and the replacement all work on the same target; the text is encoded
 * straight into the sink of ReplaceFileAtomically.
 */
#include "destinationfile.h"

#include "atomicfile.h"
#include "codepage.h"
#include "utf8path.h"

#include <filesystem>
#include <system_error>

namespace divevavavozo {

std::optional<std::string> WriteDestinationFile(const std::string& destination, const std::string& source,
                                                std::string_view text)
{
    const auto chosen = PathFromUtf8(destination);
    std::error_code error;
    // Through links, so that a link keeps pointing at the new text.
    auto target = std::filesystem::weakly_canonical(chosen, error);
    if (error)
        target = chosen;

    if (std::filesystem::is_directory(target, error))
        return "cannot write " + destination + ": it is a folder";
    // A destination that does not exist yet gives false here and goes on to be written.
    if (std::filesystem::equivalent(PathFromUtf8(source), target, error))
        return "the destination " + destination + " is the source file itself; it was kept and nothing was written";

    const auto failure =
        ReplaceFileAtomically(target, [text](const ByteSink& sink) { return EncodeToCodePage(text, sink); });
    if (failure)
        return "cannot write " + destination + ": " + *failure;
    return std::nullopt;
}

} // namespace divevavavozo
