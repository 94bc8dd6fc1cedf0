#pragma once

// Which words of .text go into which CFunction block, decided before any
// word is written.

#include "engine/common/blockview.h"
#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/common/word.h"
#include "engine/common/wordpatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// Any value other than Merge behaves as Join.
enum class ConversionMode { Join = 0, Merge = 1 };

struct Block {
    // A Join block's function's, as the scan's table holds it; the merged
    // block's, as the plan holds it.
    std::string_view Name;
    Word Offset; // the offset line: the entry point, in words from the block's start
    WordRange Words;
    // Its marks, in word order, inside Words or at its end: MarkCount of the
    // plan's Marks from FirstMark on.
    std::uint32_t FirstMark = 0;
    std::uint32_t MarkCount = 0;
};

struct BlockPlan {
    std::vector<Block> Blocks;      // in .text order
    // Every block's marks, in the blocks' order, as its view shows them:
    // most blocks of a Join have none, and a list each was a fifth of a
    // large plan. Each names its function as the scan's table holds it.
    std::vector<BlockViewMark> Marks;
    std::vector<std::size_t> MarkRows; // each mark's function in the scan's function table
    std::vector<WordRange> LeftOut; // words written nowhere, with main
    // Words left out with main past the end its st_size gives, with no
    // symbol after it to say whose they are: padding, or a helper whose
    // symbol was stripped.
    std::vector<WordRange> MainTails;
    Diagnostics Warnings;
    // The merged block's name, where it stays as the plan moves.
    std::unique_ptr<const std::string> MergedName;

    std::span<const BlockViewMark> MarksOf(const Block& block) const
    {
        return std::span(Marks).subspan(block.FirstMark, block.MarkCount);
    }

    // The block that holds word `word` of .text, or none.
    const Block* BlockHolding(std::uint64_t word) const;
};

// The plan's names are views of the scan's table, which must outlive it.
BlockPlan MakeBlockPlan(const ElfScanResult& scan, ConversionMode mode, std::string_view baseName);
BlockPlan MakeBlockPlan(const ElfScanResult&& scan, ConversionMode mode, std::string_view baseName) = delete;

} // namespace divevavavozo
