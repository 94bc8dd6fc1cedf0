#include "engine/update/streamedupdate.h"

#include "engine/common/freedmemory.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace divevavavozo {

StreamedUpdate::StreamedUpdate(std::future<Result<ProgramFile>> program, std::size_t runs)
    : runs_(runs), opening_(std::move(program))
{
}

void StreamedUpdate::BlockNames(std::span<const std::string_view> names)
{
    runTextStart_ = textBytes_;
    runFirstBlock_ = names_.size();
    for (const std::string_view name : names)
        names_.Add(name);
    extents_.resize(names_.size());
    ++runsNamed_;
}

void StreamedUpdate::BlockStarts(std::size_t index, std::uint64_t at)
{
    extents_[runFirstBlock_ + index].Start = runTextStart_ + at;
}

void StreamedUpdate::BlockEnds(std::size_t index, std::uint64_t at)
{
    extents_[runFirstBlock_ + index].End = runTextStart_ + at;
}

Result<std::vector<std::string>> StreamedUpdate::Conclude()
{
    StartWriting(/*everyRunIsOver=*/true);
    if (const auto* failure = std::get_if<Failure>(&state_))
        return *failure;
    WriteNeeded();
    auto& writing = *std::get<std::unique_ptr<Writing>>(state_);
    return writing.Writer.Finish(writing.Program);
}

StreamedUpdate::Extent StreamedUpdate::ExtentOf(std::size_t block) const
{
    return block < extents_.size() ? extents_[block] : Extent{};
}

// The bytes between the blocks (the stamp line, the "'" lines) go nowhere.
void StreamedUpdate::Take(std::string_view piece)
{
    const std::uint64_t from = textBytes_;
    const std::uint64_t to = from + piece.size();
    StartWriting(/*everyRunIsOver=*/false);
    WriteNeeded();
    for (Extent block = ExtentOf(arriving_); block.Start < to; block = ExtentOf(++arriving_)) {
        const std::uint64_t start = std::max(block.Start, from);
        const std::uint64_t end = std::min(block.End, to);
        if (start < end) {
            textBytes_ = end;
            Place(arriving_, piece.substr(start - from, end - start));
        }
        if (block.End > to)
            break; // it goes on in the next piece
    }
    textBytes_ = to;
}

// Once every run told its names and the program is open: laid out once.
// When every run is over, the names told are all there are, and the program
// is waited for.
void StreamedUpdate::StartWriting(bool everyRunIsOver)
{
    if (!std::holds_alternative<Waiting>(state_))
        return;
    if (runsNamed_ < runs_ && !everyRunIsOver)
        return;
    if (!everyRunIsOver && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // No run names a block from here on.
    PackedNames names = std::move(names_);
    auto opened = opening_.get();
    if (!opened) {
        state_ = opened.Error();
        return;
    }
    // The conversion is at its largest here, beside the program read whole,
    // and the layout and the writing take more: what it freed goes back
    // first (11 MiB of the largest update's peak, for 3 ms).
    GiveBackFreedMemory();
    auto layout = LayOutBlocks(opened->Blocks(), opened->BlocksByName(), names.Names());
    if (!layout) {
        state_ = opened->NothingWritten(layout.Error());
        return;
    }
    state_ = std::make_unique<Writing>(std::move(*opened), std::move(*layout), std::move(names));
}

// Written at once when the program needs the block now, kept otherwise.
// Once every run named its blocks, only the program is waited for: a text
// that runs this far ahead of it waits for it rather than being kept, as a
// program read late had the update hold tens of megabytes of text.
void StreamedUpdate::Place(std::size_t block, std::string_view bytes)
{
    constexpr std::size_t MostKeptBeforeTheProgram = std::size_t{4} << 20;
    if (std::holds_alternative<Failure>(state_))
        return;
    auto* writing = std::get_if<std::unique_ptr<Writing>>(&state_);
    if (writing && (*writing)->Writer.Needed() == block) {
        (*writing)->Writer.Write(bytes);
    } else {
        if (!early_.Append(block, bytes))
            throw std::bad_alloc();
        if (!writing && runsNamed_ == runs_ && early_.Size() >= MostKeptBeforeTheProgram) {
            opening_.wait();
            StartWriting(/*everyRunIsOver=*/false);
        }
    }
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
        if (const std::string_view kept = early_.Release(block); !kept.empty()) {
            writer.Write(kept);
            early_.Drop();
        }
        if (ExtentOf(block).End > textBytes_)
            return;
        writer.BlockDone();
    }
}

} // namespace divevavavozo
