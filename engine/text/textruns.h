#pragma once

#include "engine/common/blockview.h"
#include "engine/text/outputtext.h"

#include <cstddef>

namespace divevavavozo {

// Below this many blocks a thread costs more than its share of the printing.
inline constexpr std::size_t BlocksWorthAThread = 2048;
// Two printers make the text about as fast as the file's writer takes it;
// more only take the cores of the checks that run beside them.
inline constexpr std::size_t PrintersAtMost = 2;

// How the blocks are cut into runs and how much of their text may wait.
struct TextRunShape {
    std::size_t Threads = 1; // that print, beside the caller, which hands on
    // The text a run is cut to hold, as far as the runs so far tell; the
    // first runs, made before any tells, hold FirstRunBlocks blocks.
    std::size_t RunBytes = std::size_t{256} << 10;
    std::size_t FirstRunBlocks = 64;
    std::size_t PieceSize = TextPieceSize;
    // Runs taken but not yet handed on; with the pieces each may hold ahead
    // of its turn, this bounds the text in memory.
    std::size_t Window = 0; // 0: one more than the threads
    std::size_t HeldPieces = 1;
};

// Prints the blocks as WriteBlockRange does, in runs of blocks on several
// threads, each into buffers of its own, and hands the pieces to `output`'s
// sink on the caller's thread in block order, with each block's start and
// end at its offset in the whole text. The lines go to no listing.
void WriteBlocksInRuns(const BlockViews& blocks, OutputText& output, const TextRunShape& shape);

} // namespace divevavavozo
