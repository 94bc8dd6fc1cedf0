/*
 * One thread reports a program's blocks as they are found, while another takes them over in
 * batches and reads their bytes through the descriptor.
 */
#include "engine/update/programpreview.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/lockedfile.h"

#include <utility>

namespace divevavavozo {

ProgramPreview::~ProgramPreview()
{
    if (fd_ >= 0)
        filecalls::Close(fd_);
}

void ProgramPreview::Begin(const std::string& program, int fd)
{
    const std::lock_guard lock(mutex_);
    program_ = program;
    fd_ = fd;
}

void ProgramPreview::Found(const BlockSpan& block, std::string_view firstLineEnd)
{
    const std::lock_guard lock(mutex_);
    found_.push_back(block);
    firstLineEnd_ = firstLineEnd;
}

bool ProgramPreview::Readable() const
{
    const std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::vector<BlockSpan> ProgramPreview::TakeFound(std::string& firstLineEnd)
{
    const std::lock_guard lock(mutex_);
    firstLineEnd = firstLineEnd_;
    // Leaves the list empty, so a block is handed over once.
    return std::exchange(found_, {});
}

bool ProgramPreview::Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const
{
    // Only the descriptor is copied under the lock; the read runs outside it, so that Found need
    // not wait for the disk.
    int fd;
    {
        const std::lock_guard lock(mutex_);
        fd = fd_;
    }
    return fd >= 0 && ReadFileAt(fd, at, length, buffer_, sink);
}

} // namespace divevavavozo
