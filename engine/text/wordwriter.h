#pragma once

#include "engine/elf/elfscan.h"
#include "engine/common/platform.h"
#include "engine/mips/blockplan.h"
#include "engine/text/outputtext.h"

#include <cstdint>
#include <span>

namespace divevavavozo {

// Writes the blocks of the plan, reading their words from the source's
// .text and rewriting calls and jumps. `output` must hold the stamp line and
// the "'" line already; every line goes to the listing too.
void WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                 ListingPane& listing, OutputText& output);

} // namespace divevavavozo
