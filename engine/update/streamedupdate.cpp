#include "engine/update/streamedupdate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace divevavavozo {

StreamedUpdate::StreamedUpdate(std::future<Result<ProgramFile>> program, std::size_t runs, ProgramPreview* preview)
    : runs_(runs), opening_(std::move(program)), preview_(preview),
      taker_([this](std::string_view bytes) { return Arrive(bytes); })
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
    return writer_->Finish(*program_);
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

// Once every run told its names: from the program's first blocks on where
// the program can be read while it is taken apart, else once it is open.
// When every run is over, the names told are all there are, and the program
// is waited for.
void StreamedUpdate::StartWriting(bool everyRunIsOver)
{
    if (failure_ || (writer_ && !soFar_))
        return;
    const bool open = everyRunIsOver || opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (writer_) {
        std::string lineEnd;
        AddFound(preview_->TakeFound(lineEnd));
        if (open)
            LayOutWhole(layoutNames_);
        return;
    }
    std::vector<std::string> names;
    {
        const std::lock_guard lock(told_);
        if (runsTold_ < runs_ && !everyRunIsOver)
            return;
        names = names_;
    }
    if (open) {
        LayOutWhole(std::move(names));
        return;
    }
    if (!preview_ || !preview_->Readable())
        return;
    // The program's line end comes with its first block.
    std::string lineEnd;
    std::vector<BlockSpan> found = preview_->TakeFound(lineEnd);
    if (found.empty())
        return;
    soFar_.emplace(names);
    layoutNames_ = names;
    writer_.emplace(preview_->Program(), *preview_, lineEnd, std::move(names));
    AddFound(std::move(found));
}

void StreamedUpdate::AddFound(std::vector<BlockSpan> found)
{
    for (const BlockSpan& block : found) {
        std::vector<SplicePiece> pieces;
        if (const auto fresh = soFar_->Add(block, pieces))
            writer_->Replace(*fresh, block, pieces);
    }
}

void StreamedUpdate::LayOutWhole(std::vector<std::string> names)
{
    auto opened = opening_.get();
    if (writer_) {
        // Found while the opening ended.
        std::string lineEnd;
        AddFound(preview_->TakeFound(lineEnd));
        soFar_.reset();
    }
    if (!opened) {
        failure_ = opened.Error();
        writer_.reset();
        return;
    }
    program_.emplace(std::move(*opened));
    auto layout = LayOutBlocks(program_->Blocks(), names);
    if (!layout) {
        failure_ = program_->NothingWritten(layout.Error());
        writer_.reset();
        return;
    }
    if (!writer_)
        writer_.emplace(program_->Name(), *program_, layout->LineEnd, std::move(names));
    // What was written as the blocks were found is where the whole program
    // has it, unless the file changed meanwhile.
    if (!writer_->Complete(std::move(*layout), program_->Blocks())) {
        failure_ = program_->NothingWritten(Failure{"it changed while it was read"});
        writer_.reset();
    }
}

// Written at once when the program needs the block now, kept otherwise.
void StreamedUpdate::Place(std::size_t block, std::string_view bytes)
{
    if (failure_)
        return;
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
