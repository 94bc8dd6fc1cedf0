#include "engine/update/programreading.h"

#include <exception>
#include <system_error>
#include <utility>

namespace divevavavozo {

namespace {

// How far the reading may run ahead of the taking apart: enough that
// neither waits for the other, little enough that a NUL byte is still
// refused at once.
constexpr std::size_t MaxLead = std::size_t{8} << 20;

Failure NotEnoughMemory()
{
    return Failure{"there is not enough memory to hold it"};
}

} // namespace

ProgramReading::ProgramReading()
{
    try {
        parser_ = std::thread([this] { TakeApart(); });
    } catch (const std::system_error&) {
        // Taken apart as it is read, on the reading's thread.
    }
}

ProgramReading::~ProgramReading()
{
    Stop();
}

Result<void> ProgramReading::Add(std::string_view piece)
{
    if (!parser_.joinable()) {
        if (!bytes_.Append(piece))
            return NotEnoughMemory();
        return finder_.Feed(piece);
    }
    {
        std::unique_lock lock(mutex_);
        // The bytes move when they grow, so the parser must be done with them first.
        const bool moves = piece.size() > bytes_.Capacity() - bytes_.View().size();
        WaitForParser(moves ? 0 : MaxLead, lock);
        if (!failed_)
            return failed_;
    }
    if (!bytes_.Append(piece))
        return NotEnoughMemory();
    {
        const std::lock_guard lock(mutex_);
        gathered_ = bytes_.View();
    }
    changed_.notify_all();
    return {};
}

void ProgramReading::WaitForParser(std::size_t lead, std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [&] { return !failed_ || gathered_.size() - takenApart_ <= lead; });
}

Result<void> ProgramReading::TakenApart()
{
    Stop();
    if (thrown_)
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    return failed_;
}

void ProgramReading::Stop()
{
    if (parser_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            complete_ = true;
        }
        changed_.notify_all();
        parser_.join();
    }
}

void ProgramReading::TakeApart()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return gathered_.size() > takenApart_ || complete_; });
        if (gathered_.size() == takenApart_)
            return;
        const std::string_view next = gathered_.substr(takenApart_);
        lock.unlock();
        Result<void> fed;
        try {
            fed = finder_.Feed(next);
        } catch (...) {
            // Thrown out of this thread it would end the process: it is
            // thrown again on the reading's thread, as it was without this one.
            thrown_ = std::current_exception();
            fed = Failure{"the program could not be taken apart"};
        }
        lock.lock();
        takenApart_ += next.size();
        if (!fed)
            failed_ = std::move(fed);
        changed_.notify_all();
        if (!failed_)
            return;
    }
}

} // namespace divevavavozo
