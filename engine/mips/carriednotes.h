#pragma once

// What the listing says of the data that travels with the blocks: a warning
// for each LUI that still builds a link address, and a line for each block
// that grew.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"

#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

Diagnostics LeftLuiWarnings(std::span<const BlockWords> words, const ElfScanResult& scan);

// "square grew by 52 words: carries .rodata (44 words), 1 stub", a line a
// block that grew.
std::vector<std::string> GrowthLines(const BlockPlan& plan, std::span<const BlockWords> words);

} // namespace divevavavozo
