#include "engine/update/streamedupdate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace divevavavozo {

StreamedUpdate::StreamedUpdate(std::future<Result<ProgramFile>> program, std::size_t runs)
    : runs_(runs), opening_(std::move(program)), taker_([this](std::string_view bytes) { return Arrive(bytes); })
{
}

void StreamedUpdate::BlockNames(std::span<const std::string_view> names)
{
    const std::lock_guard lock(told_);
    textStart_ = taken_;
    firstBlock_ = names_.size();
    names_.insert(names_.end(), names.begin(), names.end());
    extents_.resize(names_.size());
    ++runsTold_;
}

void StreamedUpdate::BlockStarts(std::size_t index, std::uint64_t at)
{
    const std::lock_guard lock(told_);
    extents_[firstBlock_ + index].Start = textStart_ + at;
}

void StreamedUpdate::BlockEnds(std::size_t index, std::uint64_t at)
{
    const std::lock_guard lock(told_);
    extents_[firstBlock_ + index].End = textStart_ + at;
}

void StreamedUpdate::Take(std::string_view piece)
{
    taken_ += piece.size();
    if (!taker_.Write(piece))
        throw std::bad_alloc();
}

void StreamedUpdate::TakeOver(TextBuffer& piece)
{
    taken_ += piece.View().size();
    if (!taker_.WriteOver(piece))
        throw std::bad_alloc();
}

Result<std::vector<std::string>> StreamedUpdate::Conclude()
{
    if (taker_.Stop() != 0)
        throw std::bad_alloc();
    StartWriting(/*everyRunIsOver=*/true);
    if (failure_)
        return *failure_;
    WriteNeeded();
    return writer_->Finish();
}

StreamedUpdate::Extent StreamedUpdate::Told(std::size_t block) const
{
    const std::lock_guard lock(told_);
    return block < extents_.size() ? extents_[block] : Extent{};
}

// The bytes between the blocks (the stamp line, the "'" lines) go nowhere.
bool StreamedUpdate::Arrive(std::string_view bytes)
{
    try {
        const std::uint64_t from = placed_;
        const std::uint64_t to = from + bytes.size();
        StartWriting(/*everyRunIsOver=*/false);
        WriteNeeded();
        for (Extent block = Told(arriving_); block.Start < to; block = Told(++arriving_)) {
            const std::uint64_t start = std::max(block.Start, from);
            const std::uint64_t end = std::min(block.End, to);
            if (start < end) {
                placed_ = end;
                Place(arriving_, bytes.substr(start - from, end - start));
            }
            if (block.End > to)
                break; // it goes on in the next piece
        }
        placed_ = to;
        return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    } catch (const std::system_error&) {
        // The program's file could not be given its writer thread: the
        // memory for one ran out.
        errno = ENOMEM;
        return false;
    }
}

// Once every run told its names and the program is open; when every run is
// over, the names told are all there are, and the program is waited for.
void StreamedUpdate::StartWriting(bool everyRunIsOver)
{
    if (writer_ || failure_)
        return;
    std::vector<std::string> names;
    {
        const std::lock_guard lock(told_);
        if (runsTold_ < runs_ && !everyRunIsOver)
            return;
        names = names_;
    }
    if (!everyRunIsOver && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    auto opened = opening_.get();
    if (!opened) {
        failure_ = opened.Error();
        return;
    }
    program_.emplace(std::move(*opened));
    auto layout = LayOutBlocks(program_->Blocks(), names);
    if (!layout) {
        failure_ = program_->NothingWritten(layout.Error());
        return;
    }
    writer_.emplace(*program_, std::move(*layout), std::move(names));
}

// Written at once when the program needs the block now, kept otherwise.
void StreamedUpdate::Place(std::size_t block, std::string_view bytes)
{
    if (writer_ && writer_->Needed() == block)
        writer_->Write(bytes);
    else if (!kept_.Append(block, bytes))
        throw std::bad_alloc();
    WriteNeeded();
}

// What the program needs, as far as it has arrived.
void StreamedUpdate::WriteNeeded()
{
    while (writer_ && writer_->Needed()) {
        const std::size_t block = *writer_->Needed();
        if (const std::string_view kept = kept_.Release(block); !kept.empty())
            writer_->Write(kept);
        if (Told(block).End > placed_)
            return;
        writer_->BlockDone();
    }
}

} // namespace divevavavozo
