#pragma once

#include "engine/common/result.h"
#include "engine/delivery/interruptcleanup.h"
#include "engine/delivery/piecewriter.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace divevavavozo {

// Replaces a file without ever leaving it half-written: the bytes go to a
// temporary file beside the target, which is renamed over the target only
// once it is complete and on the disk. Dropped without Commit(), it leaves
// the target as it was. Where the folder allows, the temporary file has no
// name until just before that rename, and a target that does not exist yet
// is that first name, with no rename at all; a named one is removed by an
// interrupting signal, and one that a killed writer left behind (its process
// id is in the name) by the next replacement of the same target. A target
// that is a device, a FIFO or a socket is written in place instead, as
// nothing can be renamed over it.
class AtomicFileReplacement {
public:
    AtomicFileReplacement() = default;
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // Fails with the cause when the temporary file cannot be made.
    Result<void> Open(const std::filesystem::path& target);
    // Queues a copy of the bytes, as they are or, for UTF-8 text, to be
    // turned into the code page. False once a write has failed; Commit()
    // then tells why.
    bool Write(std::string_view bytes, bool toCodePage = false) { return writer_->Write(bytes, toCodePage); }
    // The same for a buffer that is queued itself; another comes back.
    bool WriteOver(TextBuffer& bytes, bool toCodePage = false) { return writer_->WriteOver(bytes, toCodePage); }
    // Fails with the cause when the target could not be replaced.
    Result<void> Commit();

private:
    // Gives a fresh temporary name beside the target to the file that `make`
    // makes under it; the cause when it cannot.
    Result<void> Name(const std::function<bool(const std::filesystem::path&)>& make);

    std::filesystem::path target_;
    std::filesystem::path temporary_; // empty while the file has no name
    bool inPlace_ = false;
    RemovedOnInterrupt removedOnInterrupt_;
    int fd_ = -1;
    std::unique_ptr<PieceWriter> writer_;
};

} // namespace divevavavozo
