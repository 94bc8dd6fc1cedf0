#pragma once

#include "engine/common/platform.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/text/outputtext.h"

#include <cstdint>
#include <span>

namespace divevavavozo {

// Prints the blocks of the plan with the words the rewrite stage gave them,
// one entry of `words` a block, reading the unchanged words from the source's
// .text. `output` must hold the stamp line and the "'" line already; every
// line goes to the listing too. Its sink is told where each block starts and
// ends: from its header line to the end of its "End CFunction" line.
void WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                 std::span<const BlockWords> words, ListingPane& listing, OutputText& output);

} // namespace divevavavozo
