#pragma once

#include "engine/common/result.h"
#include "engine/common/textbuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace divevavavozo {

// An existing regular file, open for reading under an exclusive lock that
// lasts until it is dropped, so that processes updating the same file take
// turns: each one reads what the one before it wrote. The lock lasts until
// the file has been replaced (on Windows the file held steps aside for its
// replacement, see filecalls::RenameOver); a file renamed over while a
// process waited for the lock is opened again under its path. The lock
// lives on the open file (flock, LockFileEx), so nothing is left behind.
class LockedFile {
public:
    // Waits for the lock; fails with the cause when the file cannot be
    // opened, or is reached through a link that is not followed (see
    // FollowLinks).
    static Result<LockedFile> Open(const std::filesystem::path& path);

    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile();

    // Reads the file from its start in pieces, each handed to `piece` before
    // the next is read, so that a file of the wrong kind is refused at once.
    // Fails when a read fails, when `piece` fails, or when the file holds
    // more than `limit` bytes (`tooLarge` says so), before reading it then.
    using PieceSink = std::function<Result<void>(std::string_view piece)>;
    Result<void> ReadPieces(std::uint64_t limit, const std::string& tooLarge, const PieceSink& piece) const;

    // Drops the lock at once and closes the file beside the caller: a
    // replaced file frees its pages as it is closed, which for a program of
    // 100 MB on tmpfs takes tens of milliseconds that the caller need not
    // wait for. Where the system starts no thread, it is closed here.
    static void DropBeside(LockedFile file);

private:
    explicit LockedFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace divevavavozo
