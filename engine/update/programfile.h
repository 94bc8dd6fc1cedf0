#pragma once

#include "engine/common/result.h"
#include "engine/update/programupdate.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// Puts the blocks into the BASIC program at `program` (UTF-8 path) and
// gives what was done, block by block, then for the file. The program is
// locked from its reading to its replacement, so that updates of it by
// several processes each keep the blocks of the one before; it is replaced
// atomically, and only when its bytes change. One of the `sources` given as
// the program, a program that is not text (it holds a NUL byte) or too
// large, or one that cannot be updated, fails with the message to show
// (and the program's line, where there is one), and the program is kept as
// it was.
Result<std::vector<std::string>> UpdateProgramFile(const std::string& program, std::span<const NewBlock> blocks,
                                                   std::span<const std::filesystem::path> sources);

} // namespace divevavavozo
