#pragma once

#include "engine/common/result.h"
#include "engine/delivery/largebuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace divevavavozo {

// An existing regular file, open for reading under an exclusive lock that
// lasts until it is dropped, so that processes updating the same file take
// turns: each one reads what the one before it wrote. A file renamed over
// while a process waited for the lock is opened again under its path. The
// lock lives on the open file (flock, LockFileEx), so nothing is left behind.
class LockedFile {
public:
    // Waits for the lock; fails with the cause when the file cannot be opened.
    static Result<LockedFile> Open(const std::filesystem::path& path);

    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile();

    // What is read so far is shown to `check` after each piece, so that a
    // file of the wrong kind is refused at once; `at` is where the new piece
    // starts. Fails when a read fails, when `check` fails, or once the file
    // holds more than `limit` bytes (`tooLarge` says so).
    using PieceCheck = std::function<Result<void>(std::string_view soFar, std::uint64_t at)>;
    Result<LargeBuffer> ReadAll(std::uint64_t limit, const std::string& tooLarge, const PieceCheck& check) const;

private:
    explicit LockedFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace divevavavozo
