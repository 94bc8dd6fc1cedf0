#pragma once

#include "engine/common/result.h"

#include <string>

namespace divevavavozo::cli {

// The file that -o names, exactly as given, to be replaced atomically. A
// symbolic link is followed, so that it is the file it points to that is
// replaced, and the link stays. An existing destination that is not a
// regular file (a device such as /dev/null, a FIFO, a socket) is refused:
// a rename would put a regular file in its place.
Result<std::string> OutputFile(const std::string& given);

} // namespace divevavavozo::cli
