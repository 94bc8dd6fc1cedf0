#pragma once

#include "delivery/piecewriter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace divevavavozo {

// Replaces a file without ever leaving it half-written: the bytes go to a
// temporary file beside the target, which is renamed over the target only
// once it is complete and on the disk. Dropped without Commit(), it leaves
// the target as it was.
class AtomicFileReplacement {
public:
    AtomicFileReplacement() = default;
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // Gives the cause when the temporary file cannot be made.
    std::optional<std::string> Open(const std::filesystem::path& target);
    // Queues a copy of the bytes. False once a write has failed; Commit()
    // then tells why.
    bool Write(std::string_view bytes) { return writer_->Write(bytes); }
    // Gives the cause when the target could not be replaced.
    std::optional<std::string> Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::unique_ptr<PieceWriter> writer_;
};

} // namespace divevavavozo
