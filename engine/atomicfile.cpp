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

int WriteSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool SyncAndClose(int fd)
{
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
    if (::stat(target.c_str(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
}

ssize_t WriteSome(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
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

std::optional<std::string> ReplaceFileAtomically(const std::filesystem::path& target,
                                                 const std::function<bool(const ByteSink&)>& produce)
{
    static std::mt19937_64 tags{std::random_device{}()};
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryBeside(target, tags());
        fd = OpenNew(temporary);
        if (fd < 0 && errno != EEXIST)
            return ErrnoText(errno);
    }
    if (fd < 0)
        return ErrnoText(EEXIST);
    KeepPermissions(fd, target);

    int writeError = 0;
    const bool produced = produce([&](std::string_view bytes) {
        if (WriteAll(fd, bytes))
            return true;
        writeError = errno;
        return false;
    });
    std::optional<std::string> failure;
    if (!produced)
        failure = ErrnoText(writeError);
    if (!SyncAndClose(fd) && !failure)
        failure = ErrnoText(errno);
    if (!failure)
        failure = RenameOver(temporary, target);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return failure;
}

} // namespace divevavavozo
