#pragma once

#include "engine/common/bytesink.h"
#include "engine/common/platform.h"
#include "engine/common/textbuffer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace divevavavozo {

// Hands pieces to their output on a thread of its own, so that the disk (or
// the memory that takes them) works while the caller makes the next piece. A
// piece of UTF-8 text is turned into the code page there too, off the
// caller's way. The early pieces of a text, up to EarlyPiecesUpTo, the
// caller writes itself as they come, and keeps their buffer.
class PieceWriter {
public:
    // `output` takes each piece's bytes on the writer's thread; false, with
    // errno set, when it could not.
    explicit PieceWriter(ByteSink output);
    ~PieceWriter();
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Queues a copy of the bytes, to be written as they are or, for UTF-8
    // text, in the system's code page. False once a write has failed.
    bool Write(std::string_view bytes, bool toCodePage = false);
    // The same without the copy: the piece's buffer is queued itself, and a
    // written one (or an empty one) comes back in its place.
    bool WriteOver(TextBuffer& bytes, bool toCodePage = false);
    // Waits until every queued piece is written; gives the errno of the first
    // failed write, or 0.
    int Stop();

private:
    void WriteQueued();

    ByteSink output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Piece {
        TextBuffer Bytes;
        bool ToCodePage = false;
    };
    bool WriteBytes(std::string_view bytes, bool toCodePage) const;
    bool WritePiece(const Piece& piece) const;
    // Whether the caller writes a piece of `bytes` itself: while the pieces
    // so far are early ones (see EarlyPiecesUpTo).
    bool WritesItself(std::size_t bytes);
    bool WriteNow(std::string_view bytes, bool toCodePage);
    std::optional<TextBuffer> SpareWhenRoom();
    void Queue(TextBuffer bytes, bool toCodePage);

    std::uint64_t written_ = 0;  // by the caller, before any piece was held or queued
    std::optional<Piece> first_; // held until a second comes; only touched before the thread starts
    std::deque<Piece> queued_;
    std::vector<TextBuffer> spare_; // written buffers, kept for reuse
    bool stopping_ = false;
    int writeError_ = 0;
    std::thread thread_;
};

} // namespace divevavavozo
