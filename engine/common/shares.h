#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace divevavavozo {

// How many threads `count` items of `itemsWorthAThread` each are worth: one
// for a small job, which a thread would only slow down.
inline std::size_t ThreadsWorth(std::size_t items, std::size_t itemsWorthAThread)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(items / itemsWorthAThread, 1, std::min<std::size_t>(cores, 8));
}

// Calls work(share, first, end) for `threads` contiguous shares of [0,
// count), the first on the caller's thread, so that each share's results
// keep their place; the first exception of a share is thrown again once all
// are done. Where the system cannot start another thread, the caller's
// thread does the shares left.
template <typename Work>
void InShares(std::size_t count, std::size_t threads, const Work& work)
{
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    std::vector<std::exception_ptr> failures(threads);
    const auto share = [&](std::size_t i) {
        try {
            work(i, count * i / threads, count * (i + 1) / threads);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(threads - 1);
        std::size_t started = 1;
        try {
            for (; started < threads; ++started)
                others.emplace_back(share, started);
        } catch (const std::system_error&) {
        }
        share(0);
        for (std::size_t i = started; i < threads; ++i)
            share(i);
    }
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace divevavavozo
