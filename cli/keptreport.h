#pragma once

#include "engine/run.h"

#include <deque>

namespace divevavavozo::cli {

// A large run's records are hundreds of thousands of allocations, and
// freeing them one by one took a tenth of its time just before the process
// ends and the system takes back its memory whole: they are kept to the end.
inline const RunReport& KeptToTheEnd(RunReport report)
{
    static auto* const kept = new std::deque<RunReport>; // never freed, on purpose
    return kept->emplace_back(std::move(report));
}

} // namespace divevavavozo::cli
