#include "engine/text/textruns.h"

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

// What a run's text told its sink, to be told again in order on the caller's
// thread, its offsets counted from the run's first byte.
struct RunEvent {
    enum class What { Piece, Starts, Ends };
    What Kind = What::Piece;
    std::size_t Block = 0;
    std::uint64_t At = 0;
    TextBuffer Piece;
};

struct Run {
    std::size_t First = 0;
    std::size_t End = 0;
    std::vector<RunEvent> Ready; // told and not yet handed on
    std::size_t ReadyPieces = 0;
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
    // holds more pieces than it may. Gives a spare buffer for the next piece.
    TextBuffer Tell(std::size_t run, std::vector<RunEvent>& told);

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
    std::condition_variable changed_;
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
        RunEvent& event = told_.emplace_back();
        event.Piece.Assign(piece); // its bytes may be gone once this returns
        TellRun();
    }
    void TakeOver(TextBuffer& piece) override
    {
        told_.emplace_back().Piece = std::move(piece);
        piece = TellRun();
    }
    void BlockStarts(std::size_t index, std::uint64_t at) override
    {
        told_.push_back({RunEvent::What::Starts, index, at, {}});
    }
    void BlockEnds(std::size_t index, std::uint64_t at) override
    {
        told_.push_back({RunEvent::What::Ends, index, at, {}});
    }
    TextBuffer TellRun() { return runs_.Tell(run_, told_); }

private:
    TextRuns& runs_;
    std::size_t run_;
    std::vector<RunEvent> told_;
};

TextRuns::~TextRuns()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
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

TextBuffer TextRuns::Tell(std::size_t index, std::vector<RunEvent>& told)
{
    std::unique_lock lock(mutex_);
    Run& run = runs_[index];
    for (auto& event : told) {
        run.ReadyPieces += event.Kind == RunEvent::What::Piece ? 1 : 0;
        run.Ready.push_back(std::move(event));
    }
    told.clear();
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || index == head_ || run.ReadyPieces <= shape_.HeldPieces; });
    if (stopping_)
        throw Stopped{};
    return Spare();
}

void TextRuns::Print()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || nextBlock_ == blocks_.Count() || runs_.size() - head_ < window_;
        });
        if (stopping_ || nextBlock_ == blocks_.Count())
            return;
        const std::size_t first = nextBlock_;
        const std::size_t end = std::min(blocks_.Count(), first + RunBlocks());
        nextBlock_ = end;
        runs_.emplace_back().First = first;
        runs_.back().End = end;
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
        text.Finish();
        sink.TellRun();
        bytes = text.Length();
        buffer = std::move(text).LeaveBuffer();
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
    changed_.notify_all();
}

void TextRuns::HandOn(OutputText& output)
{
    std::vector<RunEvent> events;
    std::vector<TextBuffer> handedOn;
    std::unique_lock lock(mutex_);
    for (std::size_t index = 0;; ++index) {
        head_ = index;
        changed_.notify_all();
        changed_.wait(lock, [&] { return index < runs_.size() || nextBlock_ == blocks_.Count(); });
        if (index == runs_.size())
            return;
        Run& run = runs_[index];
        const std::uint64_t base = output.Length();
        for (bool done = false; !done;) {
            changed_.wait(lock, [&] { return !run.Ready.empty() || run.Done; });
            // Done is set after the run's last events, so none can follow.
            done = run.Done;
            events.swap(run.Ready);
            run.ReadyPieces = 0;
            for (auto& buffer : handedOn)
                KeepSpare(std::move(buffer));
            handedOn.clear();
            changed_.notify_all();
            lock.unlock();
            for (auto& event : events) {
                switch (event.Kind) {
                case RunEvent::What::Piece:
                    output.PassOver(event.Piece);
                    handedOn.push_back(std::move(event.Piece));
                    break;
                case RunEvent::What::Starts:
                    output.Sink().BlockStarts(event.Block, base + event.At);
                    break;
                case RunEvent::What::Ends:
                    output.Sink().BlockEnds(event.Block, base + event.At);
                    break;
                }
            }
            events.clear();
            lock.lock();
        }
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
