#include "engine/delivery/destinationfile.h"

#include "engine/delivery/utf8path.h"

#include <filesystem>
#include <system_error>

namespace divevavavozo {

DestinationFile::DestinationFile(const std::string& destination, const std::filesystem::path& source)
    : destination_(destination)
{
    const auto chosen = PathFromUtf8(destination);
    std::error_code error;
    // Through links, so that a link keeps pointing at the new text.
    auto target = std::filesystem::weakly_canonical(chosen, error);
    if (error)
        target = chosen;

    if (std::filesystem::is_directory(target, error)) {
        failure_ = "cannot write " + destination + ": it is a folder";
    } else if (std::filesystem::equivalent(source, target, error)) {
        failure_ = "the destination " + destination + " is the source file itself; it was kept and nothing was written";
    } else if (const auto cause = replacement_.Open(target)) {
        failure_ = "cannot write " + destination + ": " + *cause;
    }
}

void DestinationFile::Take(std::string_view utf8)
{
    if (!failure_)
        replacement_.Write(utf8, true);
}

void DestinationFile::WriteEncoded(std::string_view bytes)
{
    if (!failure_)
        replacement_.Write(bytes);
}

std::optional<std::string> DestinationFile::Commit()
{
    if (failure_)
        return failure_;
    if (const auto cause = replacement_.Commit())
        failure_ = "cannot write " + destination_ + ": " + *cause;
    return failure_;
}

} // namespace divevavavozo
