#include "engine/elf/sourcefile.h"

#include "engine/common/shares.h"
#include "engine/delivery/filecalls.h"
#include "engine/delivery/utf8path.h"
#include "engine/elf/elfformat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace divevavavozo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

#ifdef __linux__
constexpr std::size_t HugePage = std::size_t{2} << 20;
#endif

constexpr const char* TooLarge = "it is 2 GiB or larger, beyond what the offsets of an ELF32 object reach";

std::FILE* OpenForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// Uncleared memory for the whole source. On Linux a large source goes into
// huge pages: filling thousands of small pages one fault at a time would
// cost more than reading the file. A smaller one's pages are all made at
// once before it is read (from Linux 5.14): the system's copy into them
// took a fault for each, which was about 0.3 ms of a 64 KiB object's run.
// It starts on a page, where the system copies the file's bytes several
// times faster than a few bytes into one.
std::uint8_t* AllocateSource(std::size_t size)
{
#ifdef __linux__
    constexpr std::size_t Page = 4096;
    const std::size_t alignment = size >= HugePage ? HugePage : Page;
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    void* data = std::aligned_alloc(alignment, rounded);
    if (data && alignment == HugePage)
        ::madvise(data, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    else if (data)
        ::madvise(data, rounded, MADV_POPULATE_WRITE);
#endif
    return static_cast<std::uint8_t*>(data);
#else
    return static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)));
#endif
}

// Fills `data` with the first `size` bytes of the file; gives how many there
// were, as the file may have shrunk since its size was taken, or nothing
// with errno set. On Linux a large file is read in stretches on several
// threads: the first touch of fresh memory, where the system clears each
// page, costs more than the reading and is shared out that way.
std::optional<std::size_t> ReadInto(std::FILE* file, std::uint8_t* data, std::size_t size)
{
#ifdef __linux__
    constexpr std::size_t Stretch = std::size_t{4} << 20;
    const std::size_t threads = ThreadsWorth(size, Stretch);
    if (threads > 1) {
        const int fd = ::fileno(file);
        // Whole huge pages each, so that no two threads clear the same one.
        const std::size_t each = (size / threads + HugePage - 1) / HugePage * HugePage;
        struct Part {
            std::size_t Length = 0;
            std::size_t Read = 0;
            int Error = 0;
        };
        std::vector<Part> parts(threads);
        InShares(threads, threads, [&](std::size_t, std::size_t first, std::size_t end) {
            for (std::size_t i = first; i < end; ++i) {
                const std::size_t start = std::min(size, i * each);
                Part& part = parts[i];
                part.Length = std::min(size - start, each);
                while (part.Read < part.Length) {
                    const ssize_t got = ::pread(fd, data + start + part.Read, part.Length - part.Read,
                                                static_cast<off_t>(start + part.Read));
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0)
                        part.Error = errno;
                    if (got <= 0)
                        break;
                    part.Read += static_cast<std::size_t>(got);
                }
            }
        });
        // What was read up to the first stretch that came short.
        std::size_t total = 0;
        for (const Part& part : parts) {
            if (part.Error != 0) {
                errno = part.Error;
                return std::nullopt;
            }
            total += part.Read;
            if (part.Read < part.Length)
                break;
        }
        return total;
    }
#endif
    const std::size_t read = std::fread(data, 1, size, file);
    if (std::ferror(file))
        return std::nullopt;
    return read;
}

// False once the bytes hold enough to tell that they are no ELF object.
bool BeginsLikeAnObject(std::span<const std::uint8_t> bytes)
{
    const std::size_t known = std::min(bytes.size(), std::size(elf::ElfMagic));
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(known), std::begin(elf::ElfMagic));
}

} // namespace

void SourceBytes::Release::operator()(std::uint8_t* data) const
{
    std::free(data);
}

Result<SourceBytes> LoadSourceFile(const std::string& path)
{
    SourceBytes bytes;
    const auto fsPath = PathFromUtf8(path);
    std::error_code error;
    if (std::filesystem::is_directory(fsPath, error))
        return Failure{"it is a folder, not a file"};

    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(fsPath));
    if (!file)
        return Failure{filecalls::ErrnoText(errno)};

    const auto size = std::filesystem::file_size(fsPath, error);
    if (error)
        return Failure{error.message()};
    if (size > static_cast<std::uintmax_t>(MaxSourceSize))
        return Failure{std::string(TooLarge)};

    bytes.data_.reset(AllocateSource(static_cast<std::size_t>(size)));
    if (!bytes.data_)
        return Failure{std::string("there is not enough memory to hold it")};
    errno = 0;
    const auto read = ReadInto(file.get(), bytes.data_.get(), static_cast<std::size_t>(size));
    if (!read)
        return Failure{filecalls::ErrnoText(errno)};
    bytes.size_ = *read;
    return bytes;
}

Result<SourceBytes> LoadSourceStream(std::FILE* stream)
{
    SourceBytes bytes;
    constexpr std::size_t Limit = static_cast<std::size_t>(MaxSourceSize);
    std::size_t capacity = 0;
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            // One byte beyond the limit tells a source that is too large.
            if (capacity > Limit)
                return Failure{std::string(TooLarge)};
            capacity = std::min(std::max<std::size_t>(capacity * 2, std::size_t{1} << 16), Limit + 1);
            void* grown = std::realloc(bytes.data_.get(), capacity);
            if (!grown)
                return Failure{std::string("there is not enough memory to hold it")};
            (void)bytes.data_.release();
            bytes.data_.reset(static_cast<std::uint8_t*>(grown));
        }
        errno = 0;
        size += std::fread(bytes.data_.get() + size, 1, capacity - size, stream);
        bytes.size_ = size;
        if (std::ferror(stream))
            return Failure{filecalls::ErrnoText(errno)};
        // What is no ELF object is not read on: its first bytes are all that
        // its refusal needs, and the rest could be gigabytes.
        if (std::feof(stream) || !BeginsLikeAnObject(bytes.View()))
            break;
    }
    if (size > Limit)
        return Failure{std::string(TooLarge)};
    if (size == 0)
        return Failure{std::string("it is empty")};
    return bytes;
}

Result<SourceBytes> LoadSource(const std::string& path)
{
    return path == StandardInputPath ? LoadSourceStream(stdin) : LoadSourceFile(path);
}

std::string SourceName(const std::string& path)
{
    return path == StandardInputPath ? "standard input" : path;
}

std::filesystem::path SourceFile(const std::string& path)
{
    if (path != StandardInputPath)
        return PathFromUtf8(path);
#ifdef _WIN32
    return {};
#else
    return "/dev/stdin";
#endif
}

} // namespace divevavavozo
