#pragma once


#include <string>

namespace divevavavozo::cli {

// The file that -o names, exactly as given. A symbolic link to a regular
// file is followed, so that it is the file it points to that is replaced,
// and the link stays. (A device such as /dev/null, a FIFO or a socket is
// written in place, never replaced.)
std::string OutputFile(const std::string& given);

} // namespace divevavavozo::cli
