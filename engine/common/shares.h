#pragma once

#include "engine/common/workerpool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace divevavavozo {

// How many threads `count` items of `itemsWorthAThread` each are worth: one
// for a small job, which a thread would only slow down.
inline std::size_t ThreadsWorth(std::size_t items, std::size_t itemsWorthAThread)
{
    if (items < 2 * itemsWorthAThread)
        return 1;
    // Asked once, and only here: the system answers by reading a file.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(items / itemsWorthAThread, 1, std::min<std::size_t>(cores, 8));
}

// Calls work(share, first, end) for `threads` contiguous shares of [0,
// count), on the caller's thread and the shared pool's, so that each
// share's results keep their place; the first exception of a share is
// thrown again once all are done. Where the system cannot start another
// thread, the caller's thread does the shares left.
template <typename Work>
void InShares(std::size_t count, std::size_t threads, const Work& work)
{
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    std::vector<std::exception_ptr> failures(threads);
    const std::function<void(std::size_t)> share = [&](std::size_t i) {
        try {
            work(i, count * i / threads, count * (i + 1) / threads);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    if (threads == 1)
        share(0);
    else
        WorkerPool::Shared().Run(threads, share);
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Calls each(i) for every i in [0, count), on the pool's threads where the
// items are many; each must touch only what is its own.
template <typename Each>
void ForEachInShares(std::size_t count, std::size_t itemsWorthAThread, const Each& each)
{
    InShares(count, ThreadsWorth(count, itemsWorthAThread), [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            each(i);
    });
}

// Calls first() and then second(), or both side by side where they are
// worth a thread each; each must touch only what is its own.
template <typename First, typename Second>
void BothAtOnce(bool worthThreads, const First& first, const Second& second)
{
    InShares(2, worthThreads ? 2 : 1, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i == 0)
                first();
            else
                second();
        }
    });
}

// A plan of one item under an allowance that the items share: `Needed` is
// the most of the allowance any of its steps relied on, `Uses` what it
// takes from what is left (all of it at most).
template <typename Value>
struct AllowedPlan {
    Value Plan;
    std::size_t Needed = 0;
    std::size_t Uses = 0;
};

// Plans `count` items, each with what the items before it left of
// `allowance`, and hands each plan to take(item, plan), as one thread going
// item after item would; `allowance` is left with what the last one left.
// It holds for a planner that reads its allowance only to refuse a step
// whose running total would pass it: a plan made with more than is left,
// whose accepted steps needed no more than is left, is the plan the item
// gets with what is left, since each step accepted with more keeps within
// less, and each refused with more is refused with less. So on threads the
// items are planned first with the whole allowance, to learn what each
// needs; in order, those that needed more than their turn leaves, or were
// not planned ahead, are planned and taken in their turn; and the others
// are then planned with what their turn leaves and taken, on the threads
// again. They are planned twice rather than kept, since the plans of
// 200,000 items at once cost more in fresh memory than the planning. On
// one thread each is planned once. makeWorker() gives the state of a
// thread, made for each share and for the turns; plan(worker, item,
// allowance) gives an AllowedPlan; take(item, plan) is called on the thread
// that planned it.
template <typename MakeWorker, typename PlanItem, typename Take>
void PlanWithinAllowance(std::size_t count, std::size_t threads, std::size_t& allowance,
                         const MakeWorker& makeWorker, const PlanItem& plan, const Take& take)
{
    using Worker = decltype(makeWorker());
    if (threads <= 1 || count <= 1) {
        Worker worker = makeWorker();
        for (std::size_t i = 0; i < count; ++i) {
            auto planned = plan(worker, i, allowance);
            allowance -= std::min(allowance, planned.Uses);
            take(i, std::move(planned.Plan));
        }
        return;
    }
    struct Turn {
        std::size_t Needed = SIZE_MAX; // as planned ahead, if it was; then what its turn leaves
        std::size_t Uses = 0;
        bool Taken = false;
    };
    std::vector<Turn> turns(count);
    const std::size_t whole = allowance;
    InShares(count, threads, [&](std::size_t, std::size_t first, std::size_t end) {
        Worker worker = makeWorker();
        // A share whose plans need more than its part of the allowance plans
        // nothing more ahead: many items each planned with all of it (an
        // object of random words, whose blocks each reach much code) would
        // cost far more than one thread in turn, which spends it on a few.
        std::size_t needed = 0;
        for (std::size_t i = first; i < end && needed <= whole / threads; ++i) {
            const auto planned = plan(worker, i, whole);
            turns[i] = {planned.Needed, planned.Uses};
            needed += planned.Needed;
        }
    });
    std::optional<Worker> inTurn;
    for (std::size_t i = 0; i < count; ++i) {
        Turn& turn = turns[i];
        // Once nothing is left, no plan takes more.
        if (turn.Needed > allowance && allowance > 0) {
            if (!inTurn)
                inTurn.emplace(makeWorker());
            auto planned = plan(*inTurn, i, allowance);
            turn.Uses = planned.Uses;
            take(i, std::move(planned.Plan));
            turn.Taken = true;
        }
        turn.Needed = allowance;
        allowance -= std::min(allowance, turn.Uses);
    }
    InShares(count, threads, [&](std::size_t, std::size_t first, std::size_t end) {
        Worker worker = makeWorker();
        for (std::size_t i = first; i < end; ++i) {
            if (!turns[i].Taken)
                take(i, plan(worker, i, turns[i].Needed).Plan);
        }
    });
}

} // namespace divevavavozo
