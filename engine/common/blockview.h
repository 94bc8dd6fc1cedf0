#pragma once

// What the printer and the name checks see of a block: its final words and
// the names on its lines. The rewrite stage makes the views; whoever reads
// them needs nothing of the object or of the instruction set.

#include "engine/common/word.h"
#include "engine/common/wordpatch.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace divevavavozo {

// A function's entry inside a block: a new data line starts there, after a
// comment line with the function's name when Commented.
struct BlockViewMark {
    std::size_t Word = 0; // from the start of the block's code
    bool Commented = false;
    std::string_view Name;
};

struct BlockView {
    std::string_view Name;
    Word Offset; // the offset line: the entry point, in words from the block's start
    // The block's own code as linked: little-endian words, four bytes each.
    std::span<const std::uint8_t> Code;
    // The words of Code that the rewrite changed, in order, counted as
    // words of .text from CodeStart, which is Code's first word.
    std::uint64_t CodeStart = 0;
    std::span<const WordPatch> Patches;
    std::span<const Word> Appended; // what travels with the block, after its code
    // In word order, inside the code or at its end; they lie with the
    // block's plan, as a merged block has one a function.
    std::span<const BlockViewMark> Marks;

    std::size_t CodeWords() const { return Code.size() / 4; }
};

// The views of a run's blocks in their order, each made when it is asked
// for, so that a run of many blocks holds one at a time.
class BlockViews {
public:
    virtual ~BlockViews() = default;
    virtual std::size_t Count() const = 0;
    virtual BlockView View(std::size_t block) const = 0;
};

} // namespace divevavavozo
