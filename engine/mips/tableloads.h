#pragma once

// Where a function loads the entries of a table of addresses: the address
// that a LUI and its %lo build is followed through the function's code, on
// every path, until each use of it is a load of a word (an entry) or a use
// the converter cannot follow.

#include "engine/common/word.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

struct TableLoads {
    std::vector<std::size_t> Loads; // the LW words that load an entry, in order
    std::string Why;                // empty when every use of the address is such a load
};

// `code` is the block's code; the function that holds the LUI at `lui`
// spans [first, end) of it; `cases` are the words of it that the table's
// entries name, where a jump through a loaded entry may go, and `callees`
// those of other functions, which such a jump calls.
TableLoads FindTableLoads(std::span<const Word> code, std::size_t lui, std::size_t first, std::size_t end,
                          std::span<const std::size_t> cases, std::span<const std::size_t> callees);

} // namespace divevavavozo
