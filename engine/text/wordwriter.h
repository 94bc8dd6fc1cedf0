#pragma once

#include "engine/common/blockview.h"
#include "engine/text/outputtext.h"

#include <cstddef>

namespace divevavavozo {

// Prints the blocks as their views give them. `output` must hold the stamp
// line and the "'" line already; every line goes to the listing too. Its
// sink is told where each block starts and ends: from its header line to the
// end of its "End CFunction" line.
// Where the listing goes nowhere and the blocks are many, runs of them are
// printed on several threads, with the same bytes and offsets.
void WriteBlocks(const BlockViews& blocks, ListingPane& listing, OutputText& output);

// The blocks [first, end) on the caller's thread, each but the text's first
// after its "'" line, with no line end after the last.
void WriteBlockRange(const BlockViews& blocks, std::size_t first, std::size_t end, ListingPane& listing,
                     OutputText& output);

} // namespace divevavavozo
