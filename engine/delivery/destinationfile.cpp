#include "engine/delivery/destinationfile.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/followedpath.h"
#include "engine/delivery/utf8path.h"

#include <filesystem>
#include <system_error>

namespace divevavavozo {

namespace {

Result<void> Open(const std::string& destination, const std::filesystem::path& source,
                  AtomicFileReplacement& replacement)
{
    const auto chosen = PathFromUtf8(destination);
    // Through links, so that a link keeps pointing at the new text, but only
    // where another user cannot have planted it; a file written in place is
    // opened as it is named (/dev/stdout leads to a pipe).
    const auto followed = FollowLinks(chosen);
    if (!followed)
        return Failure{"cannot be written: " + followed.Why() + "; nothing was written"};
    const auto target = filecalls::IsWrittenInPlace(chosen) ? chosen : *followed;

    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        return Failure{"cannot be written: it is a folder"};
    if (std::filesystem::equivalent(source, target, error))
        return Failure{"the destination is the source file itself; it was kept and nothing was written"};
    if (auto opened = replacement.Open(target); !opened)
        return Failure{"cannot be written: " + opened.Why()};
    return {};
}

} // namespace

DestinationFile::DestinationFile(const std::string& destination, const std::filesystem::path& source)
    : destination_(destination), opened_(Open(destination, source, replacement_))
{
}

void DestinationFile::Take(std::string_view utf8)
{
    if (opened_)
        replacement_.Write(utf8, true);
}

void DestinationFile::TakeOver(TextBuffer& utf8)
{
    if (opened_)
        replacement_.WriteOver(utf8, true);
}

void DestinationFile::WriteEncoded(std::string_view bytes)
{
    if (opened_)
        replacement_.Write(bytes);
}

void DestinationFile::WriteEncodedOver(TextBuffer& bytes)
{
    if (opened_)
        replacement_.WriteOver(bytes);
}

Result<void> DestinationFile::Commit()
{
    if (!opened_)
        return opened_;
    if (auto committed = replacement_.Commit(); !committed)
        return Failure{"cannot be written: " + committed.Why()};
    return {};
}

} // namespace divevavavozo
