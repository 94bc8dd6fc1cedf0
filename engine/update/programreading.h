#pragma once

#include "engine/common/result.h"
#include "engine/delivery/largebuffer.h"
#include "engine/update/basicblocks.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

namespace divevavavozo {

// A program's bytes gathered as they are read, its lines taken apart on a
// thread of their own a little behind the reading: for a program of 100 MB
// each took about as long as the other, and one after the other they made
// the update wait for the program after its conversion was done. The
// pieces are taken apart in order, as one after another, and a failure
// among them stops the reading within a few pieces.
class ProgramReading {
public:
    ProgramReading();
    ~ProgramReading();
    ProgramReading(const ProgramReading&) = delete;
    ProgramReading& operator=(const ProgramReading&) = delete;

    // The next bytes of the program; fails when there is not enough memory
    // to hold them, or with the failure of bytes before them.
    Result<void> Add(std::string_view piece);
    // Nothing more is read: waits until every byte gathered is taken apart,
    // and gives the failure of the first that could not be. A failure of the
    // reading itself comes after these bytes, so this one goes first. What
    // the taking apart threw (no memory) is thrown here.
    Result<void> TakenApart();
    // Then, once every byte was read: the blocks, or why they are not whole.
    Result<BasicBlocks> Blocks() { return finder_.Finish(); }
    // The bytes read.
    LargeBuffer TakeBytes() { return std::move(bytes_); }

private:
    void TakeApart();
    // Tells the parser that nothing more comes, and waits for it.
    void Stop();
    // Waits until no more than `lead` bytes gathered are not yet taken apart.
    void WaitForParser(std::size_t lead, std::unique_lock<std::mutex>& lock);

    LargeBuffer bytes_; // grown by the reading alone
    BlockFinder finder_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view gathered_;   // what the taking apart may read
    std::size_t takenApart_ = 0;  // of the bytes gathered
    bool complete_ = false;       // nothing more comes
    Result<void> failed_;         // the first failure of the taking apart
    std::exception_ptr thrown_;   // by it, to be thrown again on the reading's thread
    std::thread parser_;          // none where the system gave no thread
};

} // namespace divevavavozo
