#include "engine/text/textruns.h"

#include "engine/common/appendmoved.h"
#include "engine/text/wordwriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace divevavavozo {

namespace {

class NoListing final : public ListingPane {
public:
    void Clear() override {}
    void AppendLine(std::string_view) override {}
    bool Shows() const override { return false; }
};

// What a run told its sink and has not yet handed on: its blocks' edges
// (each block's start, then its end, counted from the run's first byte) and
// its pieces, each after the edges told before it.
struct RunTold {
    struct Piece {
        TextBuffer Bytes;
        std::size_t EdgesBefore = 0; // of the whole run
    };
    std::vector<std::uint64_t> Edges;
    std::vector<Piece> Pieces;

    bool Empty() const { return Edges.empty() && Pieces.empty(); }
    // Takes over what `told` holds, which is then empty.
    void Gather(RunTold& told)
    {
        AppendMoved(Edges, told.Edges);
        AppendMoved(Pieces, told.Pieces);
    }
};

struct Run {
    std::size_t First = 0; // block
    RunTold Ready;
    bool Done = false; // nothing more comes
    std::exception_ptr Failure;
};

// Unwinds a printing thread once the caller has stopped.
struct Stopped {};

class TextRuns {
public:
    TextRuns(const BlockViews& blocks, const TextRunShape& shape)
        : blocks_(blocks), shape_(shape), window_(shape.Window > 0 ? shape.Window : shape.Threads + 1)
    {
    }
    ~TextRuns();
    TextRuns(const TextRuns&) = delete;
    TextRuns& operator=(const TextRuns&) = delete;

    // False when the system would start no thread.
    bool Start();
    void HandOn(OutputText& output);

    // Takes what a run told; a run ahead of its turn waits there while it
    // holds more pieces than it may. Puts a spare buffer, where there is one,
    // into `spare`, for the next piece.
    void Tell(std::size_t run, RunTold& told, TextBuffer* spare);

private:
    void Print();
    void PrintRun(std::size_t run, std::size_t first, std::size_t end, std::unique_lock<std::mutex>& lock);
    std::size_t RunBlocks() const;
    TextBuffer Spare();
    void KeepSpare(TextBuffer buffer);

    const BlockViews& blocks_;
    const TextRunShape shape_;
    const std::size_t window_;

    std::mutex mutex_;
    // Each side is woken only for what it waits for: the caller when its run
    // is taken or tells something, the printers when the turn moves on.
    std::condition_variable handed_;
    std::condition_variable turn_;
    std::deque<Run> runs_; // a deque, so that a run stays where it is as others are taken
    std::size_t head_ = 0; // the run being handed on
    std::size_t nextBlock_ = 0;
    std::uint64_t bytesPrinted_ = 0;
    std::size_t blocksPrinted_ = 0;
    std::vector<TextBuffer> spare_;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

// Keeps what its run tells, and passes it on with each piece.
class RunSink final : public TextSink {
public:
    RunSink(TextRuns& runs, std::size_t run) : runs_(runs), run_(run) {}

    void Take(std::string_view piece) override
    {
        told_.Pieces.push_back({{}, edges_});
        told_.Pieces.back().Bytes.Assign(piece); // its bytes may be gone once this returns
        runs_.Tell(run_, told_, nullptr);
    }
    void TakeOver(TextBuffer& piece) override
    {
        told_.Pieces.push_back({std::move(piece), edges_});
        runs_.Tell(run_, told_, &piece);
    }
    // The printer tells each block's start and then its end, in block
    // order, so the edges alone say which block and which edge they are.
    void BlockStarts(std::size_t, std::uint64_t at) override { Edge(at); }
    void BlockEnds(std::size_t, std::uint64_t at) override { Edge(at); }
    // The run's last piece, with what was told before it; gives back the
    // buffer when it holds nothing.
    TextBuffer TellLast(TextBuffer rest)
    {
        if (!rest.View().empty())
            told_.Pieces.push_back({std::move(rest), edges_});
        runs_.Tell(run_, told_, nullptr);
        return rest;
    }

private:
    void Edge(std::uint64_t at)
    {
        told_.Edges.push_back(at);
        ++edges_;
    }

    TextRuns& runs_;
    std::size_t run_;
    RunTold told_;
    std::size_t edges_ = 0;
};

TextRuns::~TextRuns()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    turn_.notify_all();
    threads_.clear();
}

bool TextRuns::Start()
{
    threads_.reserve(shape_.Threads);
    try {
        while (threads_.size() < shape_.Threads)
            threads_.emplace_back([this] { Print(); });
    } catch (const std::system_error&) {
    }
    return !threads_.empty();
}

std::size_t TextRuns::RunBlocks() const
{
    if (blocksPrinted_ == 0 || bytesPrinted_ == 0)
        return shape_.FirstRunBlocks;
    return std::max<std::uint64_t>(1, shape_.RunBytes * blocksPrinted_ / bytesPrinted_);
}

TextBuffer TextRuns::Spare()
{
    TextBuffer spare;
    if (!spare_.empty()) {
        spare = std::move(spare_.back());
        spare_.pop_back();
    }
    return spare;
}

void TextRuns::KeepSpare(TextBuffer buffer)
{
    // As many as may be in flight; more would only hold memory.
    if (buffer.Capacity() > 0 && spare_.size() < window_ * (shape_.HeldPieces + 1))
        spare_.push_back(std::move(buffer));
}

void TextRuns::Tell(std::size_t index, RunTold& told, TextBuffer* spare)
{
    std::unique_lock lock(mutex_);
    Run& run = runs_[index];
    run.Ready.Gather(told);
    if (index == head_)
        handed_.notify_one();
    turn_.wait(lock, [&] { return stopping_ || index == head_ || run.Ready.Pieces.size() <= shape_.HeldPieces; });
    if (stopping_)
        throw Stopped{};
    if (spare)
        *spare = Spare();
}

void TextRuns::Print()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        turn_.wait(lock, [this] {
            return stopping_ || nextBlock_ == blocks_.Count() || runs_.size() - head_ < window_;
        });
        if (stopping_ || nextBlock_ == blocks_.Count())
            return;
        const std::size_t first = nextBlock_;
        const std::size_t end = std::min(blocks_.Count(), first + RunBlocks());
        nextBlock_ = end;
        runs_.emplace_back().First = first;
        if (runs_.size() - 1 == head_)
            handed_.notify_one();
        try {
            PrintRun(runs_.size() - 1, first, end, lock);
        } catch (const Stopped&) {
            return;
        }
    }
}

// Called and left with the lock held; prints without it.
void TextRuns::PrintRun(std::size_t index, std::size_t first, std::size_t end, std::unique_lock<std::mutex>& lock)
{
    TextBuffer buffer = Spare();
    lock.unlock();
    std::exception_ptr failure;
    std::uint64_t bytes = 0;
    try {
        NoListing listing;
        RunSink sink(*this, index);
        OutputText text(sink, shape_.PieceSize, std::move(buffer));
        WriteBlockRange(blocks_, first, end, listing, text);
        bytes = text.Length();
        buffer = sink.TellLast(std::move(text).Unpassed());
    } catch (const Stopped&) {
        lock.lock();
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    Run& run = runs_[index];
    run.Done = true;
    run.Failure = failure;
    bytesPrinted_ += bytes;
    blocksPrinted_ += end - first;
    KeepSpare(std::move(buffer));
    if (index == head_)
        handed_.notify_one();
}

void TextRuns::HandOn(OutputText& output)
{
    RunTold told;
    std::vector<TextBuffer> handedOn;
    std::unique_lock lock(mutex_);
    for (std::size_t index = 0;; ++index) {
        head_ = index;
        turn_.notify_all();
        handed_.wait(lock, [&] { return index < runs_.size() || nextBlock_ == blocks_.Count(); });
        if (index == runs_.size())
            return;
        Run& run = runs_[index];
        const std::uint64_t base = output.Length();
        std::size_t edge = 0; // of the run, the next to tell
        std::size_t toldFrom = 0; // the run's edge that told.Edges starts with
        const auto tellEdgesTo = [&](std::size_t end) {
            for (; edge < end; ++edge) {
                const std::uint64_t at = base + told.Edges[edge - toldFrom];
                if (edge % 2 == 0)
                    output.Sink().BlockStarts(run.First + edge / 2, at);
                else
                    output.Sink().BlockEnds(run.First + edge / 2, at);
            }
        };
        for (bool done = false; !done;) {
            handed_.wait(lock, [&] { return !run.Ready.Empty() || run.Done; });
            // Done is set after the run's last tellings, so none can follow.
            done = run.Done;
            told.Gather(run.Ready);
            for (auto& buffer : handedOn)
                KeepSpare(std::move(buffer));
            handedOn.clear();
            lock.unlock();
            toldFrom = edge;
            for (auto& piece : told.Pieces) {
                tellEdgesTo(piece.EdgesBefore);
                output.PassOver(piece.Bytes);
                handedOn.push_back(std::move(piece.Bytes));
            }
            tellEdgesTo(toldFrom + told.Edges.size());
            told.Edges.clear();
            told.Pieces.clear();
            lock.lock();
        }
        // What the run's tellings took goes with it.
        run.Ready = {};
        if (run.Failure)
            std::rethrow_exception(run.Failure);
    }
}

} // namespace

void WriteBlocksInRuns(const BlockViews& blocks, OutputText& output, const TextRunShape& shape)
{
    TextRuns runs(blocks, shape);
    if (runs.Start()) {
        runs.HandOn(output);
        return;
    }
    NoListing listing;
    WriteBlockRange(blocks, 0, blocks.Count(), listing, output);
}

} // namespace divevavavozo
