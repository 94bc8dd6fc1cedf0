#include "cli/outputfile.h"

#include "engine/delivery/utf8path.h"

#include <filesystem>
#include <system_error>

namespace divevavavozo::cli {

std::string OutputFile(const std::string& given)
{
    namespace fs = std::filesystem;
    const fs::path path = PathFromUtf8(given);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A folder, or one that cannot be looked into, gets its cause from the
    // replacement itself; a device or a FIFO is written in place by it.
    if (!fs::is_regular_file(status) || !fs::is_symlink(fs::symlink_status(path, error)))
        return given;
    const fs::path target = fs::canonical(path, error);
    if (error)
        return given;
    const auto utf8 = target.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace divevavavozo::cli
