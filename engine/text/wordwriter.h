#pragma once

#include "engine/common/blockview.h"
#include "engine/text/outputtext.h"

namespace divevavavozo {

// Prints the blocks as their views give them. `output` must hold the stamp
// line and the "'" line already; every line goes to the listing too. Its
// sink is told where each block starts and ends: from its header line to the
// end of its "End CFunction" line.
void WriteBlocks(const BlockViews& blocks, ListingPane& listing, OutputText& output);

} // namespace divevavavozo
