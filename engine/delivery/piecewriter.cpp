#include "engine/delivery/piecewriter.h"

#include "engine/delivery/codepage.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace divevavavozo {

PieceWriter::PieceWriter(ByteSink output) : output_(std::move(output)) {}

PieceWriter::~PieceWriter()
{
    Stop();
}

// A written buffer where there is one, once the queue has room; nothing
// once a write has failed.
std::optional<TextBuffer> PieceWriter::SpareWhenRoom()
{
    std::unique_lock lock(mutex_);
    // Two pieces in waiting are enough to keep the disk busy.
    changed_.wait(lock, [this] { return queued_.size() < 2 || writeError_ != 0; });
    if (writeError_ != 0)
        return std::nullopt;
    TextBuffer spare;
    if (!spare_.empty()) {
        spare = std::move(spare_.back());
        spare_.pop_back();
    }
    return spare;
}

bool PieceWriter::WritesItself(std::size_t bytes)
{
    if (thread_.joinable() || first_ || written_ + bytes > EarlyPiecesUpTo)
        return false;
    written_ += bytes;
    return true;
}

bool PieceWriter::WriteNow(std::string_view bytes, bool toCodePage)
{
    if (writeError_ == 0 && !WriteBytes(bytes, toCodePage))
        writeError_ = errno;
    return writeError_ == 0;
}

// The thread starts with the second piece after the early ones: a text of
// one piece is written by the caller when it stops, which costs less than
// starting a thread, and a writer given nothing costs nothing.
void PieceWriter::Queue(TextBuffer bytes, bool toCodePage)
{
    if (!thread_.joinable() && !first_) {
        first_.emplace(Piece{std::move(bytes), toCodePage});
        return;
    }
    if (!thread_.joinable())
        thread_ = std::thread([this] { WriteQueued(); });
    {
        const std::lock_guard lock(mutex_);
        if (first_) {
            queued_.push_back(std::move(*first_));
            first_.reset();
        }
        queued_.push_back({std::move(bytes), toCodePage});
    }
    changed_.notify_all();
}

bool PieceWriter::Write(std::string_view bytes, bool toCodePage)
{
    if (WritesItself(bytes.size()))
        return WriteNow(bytes, toCodePage);
    auto buffer = SpareWhenRoom();
    if (!buffer)
        return false;
    // Copied while the writer thread goes on with the pieces before it.
    buffer->Assign(bytes);
    Queue(std::move(*buffer), toCodePage);
    return true;
}

bool PieceWriter::WriteOver(TextBuffer& bytes, bool toCodePage)
{
    // The buffer stays with the caller, to be filled again.
    if (WritesItself(bytes.View().size()))
        return WriteNow(bytes.View(), toCodePage);
    auto buffer = SpareWhenRoom();
    if (!buffer)
        return false;
    std::swap(*buffer, bytes);
    Queue(std::move(*buffer), toCodePage);
    return true;
}

bool PieceWriter::WriteBytes(std::string_view bytes, bool toCodePage) const
{
    if (!toCodePage)
        return output_(bytes);
    return EncodeToCodePage(bytes, output_);
}

bool PieceWriter::WritePiece(const Piece& piece) const
{
    return WriteBytes(piece.Bytes.View(), piece.ToCodePage);
}

void PieceWriter::WriteQueued()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queued_.empty() || stopping_; });
        if (queued_.empty())
            return;
        Piece piece = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        const bool written = writeError_ == 0 && WritePiece(piece);
        const int error = written ? 0 : errno;
        lock.lock();
        if (!written && writeError_ == 0)
            writeError_ = error;
        spare_.push_back(std::move(piece.Bytes));
        changed_.notify_all();
    }
}

int PieceWriter::Stop()
{
    if (first_) {
        if (!WritePiece(*first_))
            writeError_ = errno;
        first_.reset();
    }
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    return writeError_;
}

} // namespace divevavavozo
