#include "engine/delivery/piecewriter.h"

#include "engine/delivery/codepage.h"

#include <cerrno>
#include <utility>

namespace divevavavozo {

PieceWriter::PieceWriter(Output output) : output_(std::move(output)), thread_([this] { WriteQueued(); }) {}

PieceWriter::~PieceWriter()
{
    Stop();
}

bool PieceWriter::WaitForRoom(std::unique_lock<std::mutex>& lock)
{
    // Two pieces in waiting are enough to keep the disk busy.
    changed_.wait(lock, [this] { return queued_.size() < 2 || writeError_ != 0; });
    return writeError_ == 0;
}

void PieceWriter::Queue(Piece piece)
{
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

bool PieceWriter::Write(std::string_view bytes, bool toCodePage)
{
    Piece piece{{}, toCodePage};
    {
        std::unique_lock lock(mutex_);
        if (!WaitForRoom(lock))
            return false;
        if (!spare_.empty()) {
            piece.Bytes = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Copied while the writer thread goes on with the pieces before it.
    piece.Bytes.Assign(bytes);
    Queue(std::move(piece));
    return true;
}

bool PieceWriter::WriteOver(TextBuffer& bytes, bool toCodePage)
{
    Piece piece{{}, toCodePage};
    {
        std::unique_lock lock(mutex_);
        if (!WaitForRoom(lock))
            return false;
        if (!spare_.empty()) {
            piece.Bytes = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    std::swap(piece.Bytes, bytes);
    Queue(std::move(piece));
    return true;
}

bool PieceWriter::WritePiece(const Piece& piece) const
{
    if (!piece.ToCodePage)
        return output_(piece.Bytes.View());
    return EncodeToCodePage(piece.Bytes.View(), output_);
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
