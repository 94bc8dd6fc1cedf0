#include "engine/delivery/atomicfile.h"

#include "engine/delivery/filecalls.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace divevavavozo {

namespace {

// Into the file, the disk starting on each piece as it comes.
ByteSink FileOutput(int fd)
{
    return [fd](std::string_view bytes) {
        if (!filecalls::WriteAll(fd, bytes))
            return false;
        filecalls::StartWriteBack(fd);
        return true;
    };
}

// ".NAME." then the writer's process id, a random tag and ".tmp".
// As UTF-8, which holds every file name on every platform.
std::u8string TemporaryPrefix(const std::filesystem::path& target)
{
    std::u8string prefix = u8".";
    prefix += target.filename().u8string();
    prefix += u8'.';
    return prefix;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target)
{
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%ld.%016llx.tmp", filecalls::CurrentProcessId(),
                  static_cast<unsigned long long>(filecalls::RandomTag()));
    return target.parent_path() / (TemporaryPrefix(target) + std::u8string(suffix, suffix + std::strlen(suffix)));
}

bool AllOf(std::u8string_view text, bool (*kind)(char8_t))
{
    return !text.empty() && std::all_of(text.begin(), text.end(), kind);
}

// The process id in a temporary name of the target, exactly as
// TemporaryBeside() makes it, or 0 when the name is not one.
long WriterOf(std::u8string_view name, std::u8string_view prefix)
{
    constexpr std::u8string_view Ending = u8".tmp";
    constexpr std::size_t TagDigits = 16;
    if (name.size() < prefix.size() + Ending.size() + TagDigits + 2 || !name.starts_with(prefix) ||
        !name.ends_with(Ending))
        return 0;
    const std::u8string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - Ending.size());
    const std::size_t dot = middle.size() - TagDigits - 1;
    const std::u8string_view id = middle.substr(0, dot);
    const auto decimal = [](char8_t c) { return c >= u8'0' && c <= u8'9'; };
    const auto hex = [](char8_t c) { return (c >= u8'0' && c <= u8'9') || (c >= u8'a' && c <= u8'f'); };
    if (middle[dot] != u8'.' || id.size() > 10 || !AllOf(id, decimal) || !AllOf(middle.substr(dot + 1), hex))
        return 0;
    const char* digits = reinterpret_cast<const char*>(id.data());
    long writer = 0;
    if (std::from_chars(digits, digits + id.size(), writer).ec != std::errc())
        return 0;
    return writer;
}

// What a writer of ours killed between naming its file and the rename left
// behind: a regular file of this user's, named so, whose process is gone.
// Nothing else is touched, whatever its name.
void RemoveStaleTemporaries(const std::filesystem::path& target)
{
    const std::u8string prefix = TemporaryPrefix(target);
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::u8string name = entry->path().filename().u8string();
        const long writer = WriterOf(name, prefix);
        if (writer > 0 && writer != filecalls::CurrentProcessId() && !filecalls::ProcessIsAlive(writer) &&
            filecalls::IsOwnRegularFile(entry->path())) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

Result<void> ErrnoFailure(int error)
{
    return Failure{filecalls::ErrnoText(error)};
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

Result<void> AtomicFileReplacement::Open(const std::filesystem::path& target)
{
    target_ = target;
    if (filecalls::IsWrittenInPlace(target)) {
        inPlace_ = true;
        fd_ = filecalls::OpenInPlace(target);
        if (fd_ < 0)
            return ErrnoFailure(errno);
        writer_ = std::make_unique<PieceWriter>(FileOutput(fd_));
        return {};
    }
    if (filecalls::IsReadOnlyFile(target))
        return ErrnoFailure(EACCES);
    RemoveStaleTemporaries(target);
    fd_ = filecalls::OpenUnnamed(target.parent_path());
    // Where the folder cannot hold an unnamed file, a named one beside the
    // target serves; its failure then says what is wrong with the folder.
    if (fd_ < 0) {
        if (auto named = Name([this](const std::filesystem::path& temporary) {
                fd_ = filecalls::OpenNew(temporary);
                return fd_ >= 0;
            });
            !named)
            return named;
    }
    filecalls::KeepOwnerAndPermissions(fd_, target);
    writer_ = std::make_unique<PieceWriter>(FileOutput(fd_));
    return {};
}

Result<void> AtomicFileReplacement::Commit()
{
    Result<void> done;
    if (const int writeError = writer_->Stop())
        done = ErrnoFailure(writeError);
    // A device or a pipe has no disk to wait for.
    if (done && !inPlace_ && !filecalls::Sync(fd_))
        done = ErrnoFailure(errno);
    const InterruptsWait naming;
    // Named only now, so that an interruption until here leaves nothing. A
    // target that does not exist takes the first name itself, so that not
    // even SIGKILL can leave a temporary file beside it.
    bool linkedAsTarget = false;
    if (done && !inPlace_ && temporary_.empty()) {
        // A look first, cheaper than a naming that fails.
        std::error_code absent;
        linkedAsTarget = !std::filesystem::exists(std::filesystem::symlink_status(target_, absent)) &&
                         filecalls::GiveName(fd_, target_);
        if (!linkedAsTarget)
            done = Name([this](const std::filesystem::path& temporary) { return filecalls::GiveName(fd_, temporary); });
    }
    const auto named = linkedAsTarget ? filecalls::IdentityOf(fd_) : filecalls::FileIdentity{};
    const bool closed = filecalls::Close(fd_);
    fd_ = -1;
    if (!closed && done) {
        done = ErrnoFailure(errno);
        // The file this run named a moment ago goes with its failure, but
        // not another put under its name since.
        if (linkedAsTarget)
            filecalls::RemoveIfStillNamed(target_, named);
    }
    if (done && !inPlace_ && !linkedAsTarget) {
        const int replaced = filecalls::HoldReplaced(target_);
        done = filecalls::RenameOver(temporary_, target_);
        filecalls::CloseBeside(replaced);
    }
    if (done) {
        temporary_.clear();
        removedOnInterrupt_.Release();
    }
    return done;
}

Result<void> AtomicFileReplacement::Name(const std::function<bool(const std::filesystem::path&)>& make)
{
    const InterruptsWait naming;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temporary = TemporaryBeside(target_);
        removedOnInterrupt_.Hold(temporary);
        if (make(temporary)) {
            temporary_ = temporary;
            return {};
        }
        const int error = errno;
        removedOnInterrupt_.Release();
        if (error != EEXIST)
            return ErrnoFailure(error);
    }
    return ErrnoFailure(EEXIST);
}

} // namespace divevavavozo
