#pragma once

#include "engine/common/result.h"
#include "engine/delivery/destinationfile.h"
#include "engine/delivery/lockedfile.h"
#include "engine/update/basicblocks.h"
#include "engine/update/programpreview.h"
#include "engine/update/programupdate.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// A BASIC program (UTF-8 path) taken apart, held under a lock from its
// reading to its replacement, so that updates of it by several processes
// each keep the blocks of the one before. Its bytes stay in the file: they
// are read where they are needed, so the program is never held in memory.
class ProgramFile final : public ProgramBytes {
public:
    // Waits for the lock, reads the program and finds its blocks. One of the
    // `sources` given as the program, a program that is missing, not a
    // regular file, not text (it holds a NUL byte), too large, or that cannot
    // be taken apart fails with the message to show (and the program's line,
    // where there is one).
    // With a `preview`, it is told of the program's blocks as they are found.
    static Result<ProgramFile> Open(const std::string& program, std::span<const std::filesystem::path> sources,
                                    ProgramPreview* preview = nullptr);

    const std::string& Name() const { return program_; }
    const BasicBlocks& Blocks() const { return blocks_; }

    // Puts the update, whose bytes `written` holds, in place of the program,
    // atomically and only when its bytes change, and gives what was done,
    // block by block, then for the file. When it fails (with the message to
    // show), the program is kept as it was.
    Result<std::vector<std::string>> Replace(BlockUpdate update, DestinationFile& written);

    // The message to show for an update that failed for `why`, or because the
    // program could not be read again; the program is kept as it was.
    Failure NothingWritten(const Failure& why) const;

    bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const override;

private:
    ProgramFile(std::string program, LockedFile locked, BasicBlocks blocks)
        : program_(std::move(program)), locked_(std::move(locked)), blocks_(std::move(blocks))
    {
    }
    // Straight from the file.
    bool ReadFile(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const;

    std::string program_;
    LockedFile locked_;
    BasicBlocks blocks_;
    mutable TextBuffer buffer_; // for the pieces read
    mutable std::string ahead_;  // the bytes from aheadStart_ on, read ahead
    mutable std::size_t aheadStart_ = 0;
    mutable int readError_ = 0;
};

} // namespace divevavavozo
