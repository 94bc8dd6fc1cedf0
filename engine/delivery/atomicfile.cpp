#include "engine/delivery/atomicfile.h"

#include "engine/delivery/filecalls.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace divevavavozo {

namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& target)
{
    thread_local std::mt19937_64 tags{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(tags()));
    auto name = target.filename();
    name += suffix;
    return target.parent_path() / (std::filesystem::path(".") += name);
}

} // namespace

AtomicFileReplacement::~AtomicFileReplacement()
{
    writer_.reset();
    if (fd_ >= 0)
        filecalls::Close(fd_);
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
    fd_ = filecalls::OpenUnnamed(target.parent_path());
    // Where the folder cannot hold an unnamed file, a named one beside the
    // target serves; its failure then says what is wrong with the folder.
    if (fd_ < 0) {
        if (const auto failure = Name([this](const std::filesystem::path& temporary) {
                fd_ = filecalls::OpenNew(temporary);
                return fd_ >= 0;
            }))
            return failure;
    }
    filecalls::KeepPermissions(fd_, target);
    writer_ = std::make_unique<PieceWriter>(fd_);
    return std::nullopt;
}

std::optional<std::string> AtomicFileReplacement::Commit()
{
    std::optional<std::string> failure;
    if (const int writeError = writer_->Stop())
        failure = filecalls::ErrnoText(writeError);
    if (!failure && !filecalls::Sync(fd_))
        failure = filecalls::ErrnoText(errno);
    // Named only now, so that an interruption until here leaves nothing.
    if (!failure && temporary_.empty())
        failure = Name([this](const std::filesystem::path& temporary) { return filecalls::GiveName(fd_, temporary); });
    const bool closed = filecalls::Close(fd_);
    fd_ = -1;
    if (!closed && !failure)
        failure = filecalls::ErrnoText(errno);
    if (!failure)
        failure = filecalls::RenameOver(temporary_, target_);
    if (!failure) {
        temporary_.clear();
        removedOnInterrupt_.Release();
    }
    return failure;
}

std::optional<std::string> AtomicFileReplacement::Name(const std::function<bool(const std::filesystem::path&)>& make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temporary = TemporaryBeside(target_);
        removedOnInterrupt_.Hold(temporary);
        if (make(temporary)) {
            temporary_ = temporary;
            return std::nullopt;
        }
        const int error = errno;
        removedOnInterrupt_.Release();
        if (error != EEXIST)
            return filecalls::ErrnoText(error);
    }
    return filecalls::ErrnoText(EEXIST);
}

} // namespace divevavavozo
