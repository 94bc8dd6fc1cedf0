#include "cli/outputfile.h"

#include "engine/delivery/utf8path.h"

#include <filesystem>
#include <system_error>

namespace divevavavozo::cli {

namespace {

const char* KindOf(std::filesystem::file_type type)
{
    switch (type) {
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

} // namespace

Result<std::string> OutputFile(const std::string& given)
{
    namespace fs = std::filesystem;
    const fs::path path = PathFromUtf8(given);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A folder, or one that cannot be looked into, gets its cause from the
    // replacement itself.
    if (!fs::exists(status) || fs::is_directory(status))
        return given;
    if (!fs::is_regular_file(status))
        return Failure{"cannot write " + given + ": it is " + KindOf(status.type()) +
                       ", which writing the text would replace with a regular file; nothing was written (without -o, "
                       "or with -o -, the text goes to standard output)"};
    if (!fs::is_symlink(fs::symlink_status(path, error)))
        return given;
    const fs::path target = fs::canonical(path, error);
    if (error)
        return given;
    const auto utf8 = target.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace divevavavozo::cli
