#pragma once

#include "engine/common/platform.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"
#include "engine/text/outputtext.h"

#include <cstdint>
#include <span>
#include <vector>

namespace divevavavozo {

// Where a block lies in the text: from its header line to the end of its
// "End CFunction" line, without that line's line end.
struct TextExtent {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
};

// Prints the blocks of the plan with the words the rewrite stage gave them,
// one entry of `words` a block, reading the unchanged words from the source's
// .text. `output` must hold the stamp line and the "'" line already; every
// line goes to the listing too. Gives where each block lies.
std::vector<TextExtent> WriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                    const BlockPlan& plan, std::span<const BlockWords> words, ListingPane& listing,
                                    OutputText& output);

} // namespace divevavavozo
