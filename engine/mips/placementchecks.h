#pragma once

// What will not run where the interpreter loads a block: the checks of the
// words of each block against the plan and the object's sections.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"

#include <cstdint>
#include <span>

namespace divevavavozo {

// Warnings, each naming the function and the word: calls too far for their
// branch, jumps that stay absolute, calls and jumps between Join blocks,
// addresses of the object's sections, uses of $gp, block names the
// interpreter refuses, and code lost after main.
Diagnostics CheckPlacement(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                           ConversionMode mode);

} // namespace divevavavozo
