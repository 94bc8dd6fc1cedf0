#pragma once

// Runs a real process through the shell, its output caught in files.

#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace divevavavozo::testing {

struct CommandResult {
    int Status = -1; // the exit status; -1 when the process ended on a signal
    std::string Out;
    std::string Err;
};

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// `command` is shell text that the test builds from its own paths only.
// Standard output goes to `out` and is read back if that is a file.
inline CommandResult RunCommand(const std::string& command, const std::string& out, const std::string& err)
{
    const int raw = std::system((command + " >" + Quoted(out) + " 2>" + Quoted(err)).c_str());
    const bool file = std::filesystem::is_regular_file(out);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file ? ReadFileBytes(out) : "", ReadFileBytes(err)};
}

} // namespace divevavavozo::testing
