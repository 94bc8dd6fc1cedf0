#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace divevavavozo {

// Replaces a file without ever leaving it half-written: the bytes go to a
// temporary file beside the target, which is renamed over the target only
// once it is complete and on the disk. Dropped without Commit(), it leaves
// the target as it was. The writing itself is done on a thread of its own,
// so that the disk works while the caller makes the next bytes.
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
    bool Write(std::string_view bytes);
    // Gives the cause when the target could not be replaced.
    std::optional<std::string> Commit();

private:
    void WriteQueued();
    void StopWriter();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queued_;
    std::vector<std::string> spare_; // written buffers, kept for reuse
    bool stopping_ = false;
    int writeError_ = 0;
    std::thread writer_;
};

} // namespace divevavavozo
