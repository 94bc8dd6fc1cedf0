#include "engine/delivery/lockedfile.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/followedpath.h"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace divevavavozo {

namespace {

Failure ErrnoFailure(int error)
{
    return Failure{filecalls::ErrnoText(error)};
}

#ifdef _WIN32

Failure LastErrorFailure()
{
    return Failure{std::error_code(static_cast<int>(GetLastError()), std::system_category()).message()};
}

// Shared for deleting too, so that the update may rename over it while it is
// open, as on POSIX.
HANDLE OpenShared(const std::filesystem::path& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Another update's replacement of the file leaves its name empty for the
// instant between the old file stepping aside and the new one's rename (see
// filecalls::RenameOver), so a file not found is looked for again a few
// times before that is the answer.
HANDLE OpenSharedSoon(const std::filesystem::path& path)
{
    for (int attempt = 1;; ++attempt) {
        const HANDLE file = OpenShared(path);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND || attempt == 20)
            return file;
        Sleep(5);
    }
}

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first {}, second {};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The lock covers one byte far beyond any end, so that reads of the file by
// others are never blocked by it.
bool Lock(HANDLE file)
{
    OVERLAPPED at {};
    at.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

// Whether the path still names the file held: -1 when it cannot be told.
int StillNamed(const std::filesystem::path& path, HANDLE held)
{
    const HANDLE now = OpenSharedSoon(path);
    if (now == INVALID_HANDLE_VALUE)
        return -1;
    const bool same = SameFile(now, held);
    CloseHandle(now);
    return same ? 1 : 0;
}

#endif

} // namespace

Result<LockedFile> LockedFile::Open(const std::filesystem::path& named)
{
    const auto followed = FollowLinks(named);
    if (!followed)
        return followed.Error();
    const std::filesystem::path& path = *followed;
    for (;;) {
#ifdef _WIN32
        const HANDLE file = OpenSharedSoon(path);
        if (file == INVALID_HANDLE_VALUE)
            return LastErrorFailure();
        if (!Lock(file)) {
            const Failure failure = LastErrorFailure();
            CloseHandle(file);
            return failure;
        }
        const int named = StillNamed(path, file);
        if (named == 1) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
            if (fd < 0) {
                CloseHandle(file);
                return ErrnoFailure(errno);
            }
            return LockedFile(fd);
        }
        CloseHandle(file);
        if (named < 0)
            return LastErrorFailure();
#else
        // The links are followed already: one put there since is not.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return ErrnoFailure(errno);
        LockedFile held(fd);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            return ErrnoFailure(errno);
        if (!S_ISREG(opened.st_mode))
            return Failure{"it is not a regular file"};
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0)
            return ErrnoFailure(errno);
        // The one before may have renamed a new file over the path meanwhile;
        // then that one is the program now.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0)
            return ErrnoFailure(errno);
        if (named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return held;
#endif
    }
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        filecalls::Close(fd_);
}

void LockedFile::DropBeside(LockedFile file)
{
#ifndef _WIN32
    if (file.fd_ < 0)
        return;
    ::flock(file.fd_, LOCK_UN);
    filecalls::CloseBeside(std::exchange(file.fd_, -1));
#endif
}

namespace {

// Small enough to stay in the processor's cache while a piece is taken apart:
// in pieces of 1 MiB a large program was read several times slower while a
// conversion ran beside the reading.
constexpr std::size_t PieceSize = std::size_t{128} << 10;

// At most `size` bytes from where the file stands.
long long ReadSome(int fd, char* into, std::size_t size)
{
#ifdef _WIN32
    return _read(fd, into, static_cast<unsigned>(size));
#else
    return ::read(fd, into, size);
#endif
}

} // namespace

Result<void> LockedFile::ReadPieces(std::uint64_t limit, const std::string& tooLarge, const PieceSink& piece) const
{
#ifdef _WIN32
    struct _stat64 status {};
    const bool sized = _fstat64(fd_, &status) == 0;
#else
    struct stat status {};
    const bool sized = ::fstat(fd_, &status) == 0;
#endif
    if (sized && static_cast<std::uint64_t>(status.st_size) > limit)
        return Failure{tooLarge};
    TextBuffer buffer;
    buffer.Prepare(PieceSize);
    for (std::uint64_t total = 0;;) {
        const long long count = ReadSome(fd_, buffer.Data(), PieceSize);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoFailure(errno);
        }
        if (count == 0)
            return {};
        total += static_cast<std::uint64_t>(count);
        if (total > limit)
            return Failure{tooLarge};
        if (auto fine = piece(std::string_view(buffer.Data(), static_cast<std::size_t>(count))); !fine)
            return fine;
    }
}

} // namespace divevavavozo
