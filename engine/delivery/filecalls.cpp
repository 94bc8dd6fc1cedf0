#include "engine/delivery/filecalls.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/random.h>
#endif

namespace divevavavozo::filecalls {

namespace {

#ifndef _WIN32
// A regular file whose room takes longer to free than a thread to start.
bool LargeToFree(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_size >= (off_t{4} << 20);
}
#endif

#ifdef _WIN32
int WriteSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
#else
ssize_t WriteSome(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}
#endif

} // namespace

std::string ErrnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

bool IsWrittenInPlace(const std::filesystem::path& target)
{
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return false;
    if (!std::filesystem::is_regular_file(status))
        return true;
#ifdef _WIN32
    return false;
#else
    // /dev/stdout and its kin stand for an open file, even a regular one.
    const std::string path = target.lexically_normal().string();
    for (const std::string_view stream : {"/dev/stdout", "/dev/stderr"}) {
        if (path == stream)
            return true;
    }
    for (const std::string_view streams : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.starts_with(streams))
            return true;
    }
    return false;
#endif
}

bool WriteAll(int fd, std::string_view bytes)
{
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

#ifdef _WIN32

int OpenNew(const std::filesystem::path& path)
{
    int fd = -1;
    _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

void KeepOwnerAndPermissions(int, const std::filesystem::path&) {}

int OpenInPlace(const std::filesystem::path& path)
{
    int fd = -1;
    _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return fd;
}

long CurrentProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

bool ProcessIsAlive(long id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// On Windows the kind alone: a file's owner there takes its security
// descriptor to read, and the folders a user writes to are the user's own.
bool IsOwnRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// MoveFileExW itself refuses to replace a read-only file.
bool IsReadOnlyFile(const std::filesystem::path&)
{
    return false;
}

void StartWriteBack(int) {}

bool Sync(int fd)
{
    return _commit(fd) == 0;
}

bool Close(int fd)
{
    return _close(fd) == 0;
}

Result<void> RenameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const auto failure = [](DWORD error) {
        return Failure{std::error_code(static_cast<int>(error), std::system_category()).message()};
    };
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    // A file open elsewhere, as a program is under its update's lock, cannot
    // be renamed over, but it can be renamed: it steps aside, so that the
    // lock lasts until the new file is in its place, and goes when the last
    // one holding it closes it. A read-only file is refused as before.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return failure(error);
    auto aside = from;
    aside += L".old";
    if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
        return failure(error);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD failed = GetLastError();
        MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        return failure(failed);
    }
    DeleteFileW(aside.c_str());
    return {};
}

int HoldReplaced(const std::filesystem::path&)
{
    return -1;
}

#else

int OpenNew(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

void KeepOwnerAndPermissions(int fd, const std::filesystem::path& target)
{
    // The target's links are followed already; one planted since is not,
    // so that no one can hand the new file to an owner of their choosing.
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // First, as a change of owner clears the set-user-ID bits; refused to
    // anyone but root, and then the file is the writer's, as before.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != status.st_uid || made.st_gid != status.st_gid))
        (void)::fchown(fd, status.st_uid, status.st_gid);
    ::fchmod(fd, status.st_mode & 07777);
}

int OpenInPlace(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

long CurrentProcessId()
{
    return static_cast<long>(::getpid());
}

bool ProcessIsAlive(long id)
{
    // 0 and below would name process groups; such a name is no one's.
    if (id <= 0)
        return true;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

bool IsOwnRegularFile(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

bool IsReadOnlyFile(const std::filesystem::path& target)
{
    return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
}

void StartWriteBack(int fd)
{
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

#ifdef __linux__

int OpenUnnamed(const std::filesystem::path& folder)
{
    // GiveName() needs /proc; without it the file could never be named.
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// linkat() of the /proc link needs no privilege, unlike AT_EMPTY_PATH.
bool GiveName(int fd, const std::filesystem::path& path)
{
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

FileIdentity IdentityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return {};
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
}

void RemoveIfStillNamed(const std::filesystem::path& path, const FileIdentity& file)
{
    struct stat status {};
    if (file.Known && ::lstat(path.c_str(), &status) == 0 && static_cast<std::uint64_t>(status.st_dev) == file.Device &&
        static_cast<std::uint64_t>(status.st_ino) == file.Inode)
        ::unlink(path.c_str());
}

#endif

bool Sync(int fd)
{
    return ::fsync(fd) == 0;
}

bool Close(int fd)
{
    return ::close(fd) == 0;
}

Result<void> RenameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return Failure{ErrnoText(errno)};
}

int HoldReplaced(const std::filesystem::path& target)
{
    // Only what was a large regular file is opened; never through a link,
    // and never waiting on a FIFO put there meanwhile.
    struct stat named {};
    if (::lstat(target.c_str(), &named) != 0 || !LargeToFree(named))
        return -1;
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !LargeToFree(held)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif

void CloseBeside(int fd)
{
    if (fd < 0)
        return;
#ifndef _WIN32
    struct stat held {};
    if (::fstat(fd, &held) == 0 && !LargeToFree(held)) {
        Close(fd);
        return;
    }
#endif
    try {
        std::thread([fd] { Close(fd); }).detach();
    } catch (const std::system_error&) {
        Close(fd);
    }
}

std::uint64_t RandomTag()
{
#ifdef __linux__
    // One call; the standard device takes tens of microseconds to set up.
    std::uint64_t tag = 0;
    if (::getrandom(&tag, sizeof tag, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof tag))
        return tag;
#endif
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

#ifndef __linux__

int OpenUnnamed(const std::filesystem::path&)
{
    errno = EOPNOTSUPP;
    return -1;
}

bool GiveName(int, const std::filesystem::path&)
{
    errno = EOPNOTSUPP;
    return false;
}

// Nothing is named by GiveName() here.
FileIdentity IdentityOf(int)
{
    return {};
}

void RemoveIfStillNamed(const std::filesystem::path&, const FileIdentity&) {}

#endif

} // namespace divevavavozo::filecalls
