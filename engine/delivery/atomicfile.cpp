#include "delivery/atomicfile.h"

#include "delivery/filecalls.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace divevavavozo {

namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& target, unsigned long long tag)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", tag);
    auto name = target.filename();
    name += suffix;
    return target.parent_path() / (std::filesystem::path(".") += name);
}

} // namespace

AtomicFileReplacement::~AtomicFileReplacement()
{
    writer_.reset();
    if (fd_ >= 0)
        filecalls::SyncAndClose(fd_);
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

std::optional<std::string> AtomicFileReplacement::Open(const std::filesystem::path& target)
{
    target_ = target;
    if (filecalls::IsReadOnlyFile(target))
        return filecalls::ErrnoText(EACCES);
    static std::mt19937_64 tags{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temporary = TemporaryBeside(target, tags());
        fd_ = filecalls::OpenNew(temporary);
        if (fd_ >= 0) {
            temporary_ = temporary;
            filecalls::KeepPermissions(fd_, target);
            writer_ = std::make_unique<PieceWriter>(fd_);
            return std::nullopt;
        }
        if (errno != EEXIST)
            return filecalls::ErrnoText(errno);
    }
    return filecalls::ErrnoText(EEXIST);
}

std::optional<std::string> AtomicFileReplacement::Commit()
{
    std::optional<std::string> failure;
    if (const int writeError = writer_->Stop())
        failure = filecalls::ErrnoText(writeError);
    const bool closed = filecalls::SyncAndClose(fd_);
    fd_ = -1;
    if (!closed && !failure)
        failure = filecalls::ErrnoText(errno);
    if (!failure)
        failure = filecalls::RenameOver(temporary_, target_);
    if (!failure)
        temporary_.clear();
    return failure;
}

} // namespace divevavavozo
