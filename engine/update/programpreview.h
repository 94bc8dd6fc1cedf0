#pragma once

#include "engine/common/textbuffer.h"
#include "engine/update/basicblocks.h"
#include "engine/update/blockbytes.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// What is known of a program while it is still being taken apart: the
// blocks found so far, and its bytes through a descriptor of its own, so
// that an update can write the program's first blocks before the last are
// found. The thread that takes the program apart tells it; the one that
// writes the update asks it.
class ProgramPreview final : public ProgramBytes {
public:
    ProgramPreview() = default;
    ~ProgramPreview() override;
    ProgramPreview(const ProgramPreview&) = delete;
    ProgramPreview& operator=(const ProgramPreview&) = delete;

    // The program (UTF-8 path) is locked; `fd` (closed here) reads it at
    // offsets, or is -1 where the program cannot be read so beside its
    // taking apart.
    void Begin(const std::string& program, int fd);
    void Found(const BlockSpan& block, std::string_view firstLineEnd);

    // Whether the program can be read here before it is taken apart whole.
    bool Readable() const;
    const std::string& Program() const { return program_; } // once readable
    // The blocks found since the last call, in order, and the program's
    // first line end once a block is found.
    std::vector<BlockSpan> TakeFound(std::string& firstLineEnd);

    bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const override;

private:
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::string program_;
    std::vector<BlockSpan> found_;
    std::string firstLineEnd_;
    mutable TextBuffer buffer_; // the writing thread's, for the pieces read
};

} // namespace divevavavozo
