#pragma once

#include "engine/run.h"

#include <deque>

namespace divevavavozo::cli {

// A large run's records are hundreds of thousands of allocations, and
// freeing them one by one took a tenth of its time just before the process
// ends and the system takes back its memory whole: they are kept to the end,
// and so is an update's program with its layout. What is kept holds memory
// alone, no file or lock.
template <typename Held>
Held& KeptToTheEnd(Held held)
{
    static auto* const kept = new std::deque<Held>; // never freed, on purpose
    return kept->emplace_back(std::move(held));
}

} // namespace divevavavozo::cli
