#pragma once

// The rewrite stage: the final words of every block of the plan, decided
// before anything is printed.

#include "engine/common/word.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/stubplan.h"

#include <cstdint>
#include <span>
#include <vector>

namespace divevavavozo {

struct BlockWords {
    // The block's code, the words of its plan range with calls and jumps
    // into .text made relative; whatever travels with the block follows it.
    std::vector<Word> Words;
    // With the object's relocations: the sections copied after the code,
    // the stubs after them, and what became of each LUI that builds an
    // address of a section.
    std::vector<CarriedSection> Carried;
    std::size_t Stubs = 0;
    std::vector<LuiNote> Luis;
};

// One entry a block of the plan, in the plan's order.
std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan);

} // namespace divevavavozo
