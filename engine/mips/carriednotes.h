#pragma once

// What the listing says of the data that travels with the blocks: a line for
// each block that grew. (Each LUI that still builds a link address is a
// finding of the placement checks, and a reason of its function's verdict.)

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"

#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// What a block carries, each with its size: "sha256_transform (230 words)",
// ".rodata (44 words)"; the functions first.
std::vector<std::string> CarriedItems(const BlockWords& block);

// "sha256_final grew by 310 words: carries sha256_transform (230 words),
// .rodata (64 words), 2 stubs", a line a block that grew.
std::vector<std::string> GrowthLines(const BlockPlan& plan, std::span<const BlockWords> words);

} // namespace divevavavozo
