#pragma once

// Whether each function runs where the interpreter loads its block.

#include "engine/common/word.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// The names are the object's symbol table's and the block plan's, not
// copies: one for each of perhaps 200,000 functions. Whoever keeps verdicts
// keeps those (a run's report does).
struct FunctionVerdict {
    std::string_view Name;
    Word Address;
    std::uint32_t Size = 0; // st_size; 0 when the object does not say
    bool Runs = true;       // runs where its block is loaded
    // Beside Runs, so that a verdict of 200,000 takes no room for padding.
    bool Listed = true; // a global function of the table; false for a static helper
    // Why it cannot, each a phrase a C programmer can act on: "calls lcd_pos
    // in another block", "calls sha_transform, which builds an address in
    // .rodata (...)".
    std::vector<std::string> Reasons;
    // The function it calls or jumps to through which it cannot run, when
    // its own words would; empty otherwise.
    std::string_view Through = {};
    // The name of the block that carries its code: its own name, or another
    // function's (a static helper in its caller's block), or Merge's one block.
    std::string_view Block = {};
};

// Every function with code in a block, in address order.
using Verdicts = std::vector<FunctionVerdict>;

} // namespace divevavavozo
