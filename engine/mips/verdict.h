#pragma once

// Whether each function runs where the interpreter loads its block.

#include "engine/common/word.h"

#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo {

struct FunctionVerdict {
    std::string Name;
    Word Address;
    std::uint32_t Size = 0; // st_size; 0 when the object does not say
    bool Runs = true;       // runs where its block is loaded
    // Why it cannot, each a phrase a C programmer can act on: "calls lcd_pos
    // in another block", "calls sha_transform, which builds an address in
    // .rodata (...)".
    std::vector<std::string> Reasons;
    bool Listed = true;  // a global function of the table; false for a static helper
    // The function it calls or jumps to through which it cannot run, when
    // its own words would; empty otherwise.
    std::string Through = {};
    // The name of the block that carries its code: its own name, or another
    // function's (a static helper in its caller's block), or Merge's one block.
    std::string Block = {};
};

// Every function with code in a block, in address order.
using Verdicts = std::vector<FunctionVerdict>;

} // namespace divevavavozo
