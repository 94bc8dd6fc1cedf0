/*
 * Writes a new file beside the target and renames it into place at the end. Open makes the
 * temporary file and starts the thread, Write hands it pieces through a short queue, and Commit
 * drains the queue, syncs, closes and renames, in that order. The queue, the spare buffers and the
 * stop flag are shared under one mutex, and one condition variable wakes both sides. The first
 * write error is kept, makes later calls of Write fail and is told by Commit. The destructor
 * removes a temporary file that was not renamed.
 */
#include "atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace divevavavozo {

namespace {

std::string ErrnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target, unsigned long long tag)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", tag);
    auto name = target.filename();
    name += suffix;
    // In the target's own folder, so that the rename stays within one file system. With tag 255,
    // game.bas gives .game.bas.00000000000000ff.tmp.
    return target.parent_path() / (std::filesystem::path(".") += name);
}

#ifdef _WIN32

int OpenNew(const std::filesystem::path& path)
{
    int fd = -1;
    _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

void KeepPermissions(int, const std::filesystem::path&) {}

// MoveFileExW itself refuses to replace a read-only file.
bool KeptReadOnly(const std::filesystem::path&)
{
    return false;
}

int WriteSome(int fd, const char* data, std::size_t size)
{
    // _write takes an unsigned count and returns an int, so a larger piece goes out in several
    // calls from WriteAll.
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

void StartWriteBack(int) {}

bool SyncAndClose(int fd)
{
    // Synced before the close, since the descriptor is needed for it; closed even when the sync
    // failed, so that it does not leak.
    const bool synced = _commit(fd) == 0;
    return (_close(fd) == 0) && synced;
}

std::optional<std::string> RenameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::nullopt;
    return std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
}

#else

int OpenNew(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The replacement keeps the access rights of the file it replaces.
void KeepPermissions(int fd, const std::filesystem::path& target)
{
    struct stat status {};
    // The mode given to open is cut by the umask, so the rights are set again here; 07777 drops
    // the file type bits. Without a target the new file keeps what open gave it.
    if (::stat(target.c_str(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
}

// rename() would replace a file made read-only, which writing it in place
// never does; such a file is kept.
bool KeptReadOnly(const std::filesystem::path& target)
{
    // A target that does not exist fails with ENOENT instead, and so does not count as read-only.
    return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
}

ssize_t WriteSome(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}

// The disk starts on what is written while the rest is still being made, so
// that the final sync has less to wait for.
void StartWriteBack(int fd)
{
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool SyncAndClose(int fd)
{
    const bool synced = ::fsync(fd) == 0;
    return (::close(fd) == 0) && synced;
}

std::optional<std::string> RenameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return std::nullopt;
    return ErrnoText(errno);
}

#endif

bool WriteAll(int fd, std::string_view bytes)
{
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at the
    // fifth. One interrupted by a signal is tried again.
    while (!bytes.empty()) {
        const auto written = WriteSome(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

AtomicFileReplacement::~AtomicFileReplacement()
{
    // The thread uses fd_ until it ends, so it is joined before the descriptor is closed.
    StopWriter();
    if (fd_ >= 0)
        SyncAndClose(fd_);
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

std::optional<std::string> AtomicFileReplacement::Open(const std::filesystem::path& target)
{
    target_ = target;
    if (KeptReadOnly(target))
        return ErrnoText(EACCES);
    static std::mt19937_64 tags{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto temporary = TemporaryBeside(target, tags());
        fd_ = OpenNew(temporary);
        if (fd_ >= 0) {
            temporary_ = temporary;
            KeepPermissions(fd_, target);
            writer_ = std::thread([this] { WriteQueued(); });
            return std::nullopt;
        }
        // Only a name already taken is worth another tag; another cause, such as a missing folder,
        // would come back each time.
        if (errno != EEXIST)
            return ErrnoText(errno);
    }
    return ErrnoText(EEXIST);
}

bool AtomicFileReplacement::Write(std::string_view bytes)
{
    // Needs a successful Open, as only the thread started there empties the queue.
    std::unique_lock lock(mutex_);
    // Two pieces in waiting are enough to keep the disk busy.
    changed_.wait(lock, [this] { return queued_.size() < 2 || writeError_ != 0; });
    if (writeError_ != 0)
        return false;
    std::string piece;
    if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    // assign reuses the memory of a spare buffer where it is large enough.
    piece.assign(bytes);
    queued_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
}

void AtomicFileReplacement::WriteQueued()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queued_.empty() || stopping_; });
        // Stopping ends the loop only once the queue is empty, so pieces already accepted are
        // still handled.
        if (queued_.empty())
            return;
        std::string piece = std::move(queued_.front());
        queued_.pop_front();
        // Unlocked during the slow write, so that the caller can queue the next piece meanwhile.
        lock.unlock();
        // Only this thread sets writeError_, so it reads it here without the lock. After an error
        // the pieces left are taken off the queue but not written.
        const bool written = writeError_ == 0 && WriteAll(fd_, piece);
        const int error = written ? 0 : errno;
        if (written)
            StartWriteBack(fd_);
        lock.lock();
        if (!written && writeError_ == 0)
            writeError_ = error;
        spare_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

void AtomicFileReplacement::StopWriter()
{
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or the thread could miss the wake-up between testing its condition
        // and going to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

std::optional<std::string> AtomicFileReplacement::Commit()
{
    StopWriter();
    std::optional<std::string> failure;
    if (writeError_ != 0)
        failure = ErrnoText(writeError_);
    const bool closed = SyncAndClose(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    if (!closed && !failure)
        failure = ErrnoText(errno);
    if (!failure)
        failure = RenameOver(temporary_, target_);
    // After the rename there is nothing left to remove; on failure the name stays, and the
    // destructor deletes the file.
    if (!failure)
        temporary_.clear();
    return failure;
}

} // namespace divevavavozo
