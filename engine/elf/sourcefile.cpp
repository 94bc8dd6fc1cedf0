#include "engine/elf/sourcefile.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/utf8path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace divevavavozo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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
// cost more than reading the file.
std::uint8_t* AllocateSource(std::size_t size)
{
#ifdef __linux__
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (size >= HugePage) {
        const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
        void* data = std::aligned_alloc(HugePage, rounded);
        if (data)
            ::madvise(data, rounded, MADV_HUGEPAGE);
        return static_cast<std::uint8_t*>(data);
    }
#endif
    return static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)));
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
    // The file may have shrunk since its size was taken.
    bytes.size_ = std::fread(bytes.data_.get(), 1, static_cast<std::size_t>(size), file.get());
    if (std::ferror(file.get()))
        return Failure{filecalls::ErrnoText(errno)};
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
        if (std::feof(stream))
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
