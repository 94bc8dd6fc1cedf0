#pragma once

#include "engine/common/result.h"
#include "engine/delivery/destinationfile.h"
#include "engine/delivery/largebuffer.h"
#include "engine/delivery/lockedfile.h"
#include "engine/update/basicblocks.h"
#include "engine/update/programupdate.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// A BASIC program (UTF-8 path) read whole and taken apart, held under a lock
// from its reading to its replacement, so that updates of it by several
// processes each keep the blocks of the one before. A program is kilobytes,
// and at most under 2 GiB, so it is held in memory.
class ProgramFile final {
public:
    // Waits for the lock, reads the program, finds its blocks and indexes
    // their names, beside the conversion. One of the
    // `sources` given as the program, a program that is missing, not a
    // regular file, not text (it holds a NUL byte), too large, or that cannot
    // be taken apart fails with the message to show (and the program's line,
    // where there is one).
    static Result<ProgramFile> Open(const std::string& program, std::span<const std::filesystem::path> sources);

    const std::string& Name() const { return program_; }
    const BasicBlocks& Blocks() const { return blocks_; }
    const FoldedNameIndex& BlocksByName() const { return byName_; }
    // Where they are for as long as the program is, even after a move.
    std::string_view Bytes() const { return bytes_.View(); }

    // Puts the update, whose bytes `written` holds, in place of the program,
    // atomically and only when its bytes change, and gives what was done,
    // block by block, then for the file. When it fails (with the message to
    // show), the program is kept as it was. Either way the lock goes then, so
    // that the next update may start while this one says what it did.
    Result<std::vector<std::string>> Replace(BlockUpdate update, DestinationFile& written);

    // The message to show for an update that failed for `why`; the program is
    // kept as it was.
    Failure NothingWritten(const Failure& why) const;

private:
    ProgramFile(std::string program, LockedFile locked, LargeBuffer bytes, BasicBlocks blocks)
        : program_(std::move(program)), locked_(std::move(locked)), bytes_(std::move(bytes)),
          blocks_(std::move(blocks)), byName_(divevavavozo::BlocksByName(blocks_))
    {
    }

    std::string program_;
    std::optional<LockedFile> locked_; // until the program is replaced
    LargeBuffer bytes_;
    BasicBlocks blocks_;
    FoldedNameIndex byName_;
};

} // namespace divevavavozo
