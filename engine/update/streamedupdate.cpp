#include "engine/update/streamedupdate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace divevavavozo {

StreamedUpdate::StreamedUpdate(std::future<Result<ProgramFile>> program, std::size_t runs)
    : runs_(runs), opening_(std::move(program)), taker_([this](std::string_view bytes) { return TakeText(bytes); })
{
}

void StreamedUpdate::BlockNames(std::span<const std::string_view> names)
{
    const std::lock_guard lock(notices_);
    runTextStart_ = bytesTaken_;
    runFirstBlock_ = names_.size();
    names_.insert(names_.end(), names.begin(), names.end());
    extents_.resize(names_.size());
    ++runsNamed_;
}

void StreamedUpdate::BlockStarts(std::size_t index, std::uint64_t at)
{
    const std::lock_guard lock(notices_);
    extents_[runFirstBlock_ + index].Start = runTextStart_ + at;
}

void StreamedUpdate::BlockEnds(std::size_t index, std::uint64_t at)
{
    const std::lock_guard lock(notices_);
    extents_[runFirstBlock_ + index].End = runTextStart_ + at;
}

void StreamedUpdate::Take(std::string_view piece)
{
    bytesTaken_ += piece.size();
    if (!taker_.Write(piece))
        throw std::bad_alloc();
}

void StreamedUpdate::TakeOver(TextBuffer& piece)
{
    bytesTaken_ += piece.View().size();
    if (!taker_.WriteOver(piece))
        throw std::bad_alloc();
}

Result<std::vector<std::string>> StreamedUpdate::Conclude()
{
    if (taker_.Stop() != 0)
        throw std::bad_alloc();
    StartWriting(/*everyRunIsOver=*/true);
    if (const auto* failure = std::get_if<Failure>(&state_))
        return *failure;
    WriteNeeded();
    auto& writing = *std::get<std::unique_ptr<Writing>>(state_);
    return writing.Writer.Finish(writing.Program);
}

StreamedUpdate::Extent StreamedUpdate::ExtentOf(std::size_t block) const
{
    const std::lock_guard lock(notices_);
    return block < extents_.size() ? extents_[block] : Extent{};
}

// The bytes between the blocks (the stamp line, the "'" lines) go nowhere.
bool StreamedUpdate::TakeText(std::string_view bytes)
{
    try {
        const std::uint64_t from = bytesGone_;
        const std::uint64_t to = from + bytes.size();
        StartWriting(/*everyRunIsOver=*/false);
        WriteNeeded();
        for (Extent block = ExtentOf(arriving_); block.Start < to; block = ExtentOf(++arriving_)) {
            const std::uint64_t start = std::max(block.Start, from);
            const std::uint64_t end = std::min(block.End, to);
            if (start < end) {
                bytesGone_ = end;
                Place(arriving_, bytes.substr(start - from, end - start));
            }
            if (block.End > to)
                break; // it goes on in the next piece
        }
        bytesGone_ = to;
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

// Once every run told its names and the program is open: laid out once.
// When every run is over, the names told are all there are, and the program
// is waited for.
void StreamedUpdate::StartWriting(bool everyRunIsOver)
{
    if (!std::holds_alternative<Waiting>(state_))
        return;
    std::vector<std::string> names;
    {
        const std::lock_guard lock(notices_);
        if (runsNamed_ < runs_ && !everyRunIsOver)
            return;
        names = names_;
    }
    if (!everyRunIsOver && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    auto opened = opening_.get();
    if (!opened) {
        state_ = opened.Error();
        return;
    }
    auto layout = LayOutBlocks(opened->Blocks(), names);
    if (!layout) {
        state_ = opened->NothingWritten(layout.Error());
        return;
    }
    state_ = std::make_unique<Writing>(std::move(*opened), std::move(*layout), std::move(names));
}

// Written at once when the program needs the block now, kept otherwise.
void StreamedUpdate::Place(std::size_t block, std::string_view bytes)
{
    if (std::holds_alternative<Failure>(state_))
        return;
    auto* writing = std::get_if<std::unique_ptr<Writing>>(&state_);
    if (writing && (*writing)->Writer.Needed() == block)
        (*writing)->Writer.Write(bytes);
    else if (!early_.Append(block, bytes))
        throw std::bad_alloc();
    WriteNeeded();
}

// What the program needs, as far as it has arrived.
void StreamedUpdate::WriteNeeded()
{
    auto* writing = std::get_if<std::unique_ptr<Writing>>(&state_);
    if (!writing)
        return;
    UpdateWriter& writer = (*writing)->Writer;
    while (writer.Needed()) {
        const std::size_t block = *writer.Needed();
        if (const std::string_view kept = early_.Release(block); !kept.empty())
            writer.Write(kept);
        if (ExtentOf(block).End > bytesGone_)
            return;
        writer.BlockDone();
    }
}

} // namespace divevavavozo
