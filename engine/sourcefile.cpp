/*
 * Loads a whole source file into memory and gives the cause as text when it cannot. The checks go
 * from folder to open to size to read, and the first failure ends the load; an empty result means
 * success.
 */
#include "sourcefile.h"

#include "utf8path.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace divevavavozo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ErrnoText()
{
    return std::error_code(errno, std::generic_category()).message();
}

std::FILE* OpenForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

} // namespace

std::optional<std::string> LoadSourceFile(const std::string& path, SourceBytes& bytes)
{
    const auto fsPath = PathFromUtf8(path);
    std::error_code error;
    // A missing path is not a folder, so it passes here and the open below tells the cause.
    if (std::filesystem::is_directory(fsPath, error))
        return "it is a folder, not a file";

    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(fsPath));
    if (!file)
        return ErrnoText();

    const auto size = std::filesystem::file_size(fsPath, error);
    if (error)
        return error.message();
    // A file of 0x7FFFFFFF bytes still passes; one byte more, 2 GiB, is refused before memory is
    // taken for it.
    if (size > static_cast<std::uintmax_t>(MaxSourceSize))
        return "it is 2 GiB or larger, beyond what the offsets of an ELF32 object reach";

    // Not zero-filled first: every byte is about to be overwritten.
    bytes.data_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    // The file may have shrunk since its size was taken.
    bytes.size_ = std::fread(bytes.data_.get(), 1, static_cast<std::size_t>(size), file.get());
    if (std::ferror(file.get()))
        return ErrnoText();
    return std::nullopt;
}

} // namespace divevavavozo
