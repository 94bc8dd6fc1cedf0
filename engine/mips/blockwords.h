#pragma once

// The rewrite stage: the final words of every block of the plan, decided
// before anything is printed. A block's code is the object's words with a
// few of them changed, so it is kept as the range of .text and the changed
// words alone; the block views (blockviews.h) hand the printer the rest
// from the object's bytes.

#include "engine/common/word.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/closure.h"
#include "engine/mips/stubplan.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace divevavavozo {

// What the rewrite changed in a block's code and added after it.
struct BlockChanges {
    std::vector<WordPatch> Patches; // in word order, inside the block's code
    // In Join: the functions it carries, whose words open Appended.
    std::vector<CarriedFunction> Functions;
    // The calls and jumps of the code aimed at a carried function, by word.
    std::vector<std::uint64_t> Reaimed;
    std::vector<Word> Appended;     // what travels with the block, after its code
    // With the object's relocations: the sections copied after the code,
    // the stubs after them, and what became of each LUI that builds an
    // address of a section.
    std::vector<CarriedSection> Carried;
    std::size_t Stubs = 0;
    std::vector<LuiNote> Luis;
};

// Most blocks of a large object need no change at all, so a block holds its
// changes only when it has some: 200,000 blocks of six empty lists each were
// a sixth of a run's memory.
class BlockWords {
public:
    WordRange Code; // the block's words of .text

    const BlockChanges& Changes() const { return changes_ ? *changes_ : NoChanges; }
    // Made on first use.
    BlockChanges& Changing();

private:
    static const BlockChanges NoChanges;
    std::unique_ptr<BlockChanges> changes_;
};

// Far more than a device's flash holds, yet it keeps an object whose many
// blocks each reach much code or one large section from filling the memory
// with copies.
inline constexpr std::size_t CarriedWordsLimit = std::size_t{1} << 20;

// One entry a block of the plan, in the plan's order: calls and jumps into
// .text made relative, so the code runs wherever it is loaded; in Join each
// block carries the functions it reaches outside itself. The functions and
// data that all blocks carry take at most `carriedWordsLimit` words, the
// earlier blocks first.
std::vector<BlockWords> RewriteBlocks(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                      const BlockPlan& plan, ConversionMode mode,
                                      std::size_t carriedWordsLimit = CarriedWordsLimit);

} // namespace divevavavozo
