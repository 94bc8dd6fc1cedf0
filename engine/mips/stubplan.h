#pragma once

// Constant data and function addresses that travel with a block: each LUI
// that builds an address of a read-only section (or of the block's own
// code) becomes a branch to a stub at the block's end, which builds the
// address of the copy relative to where the block is, and branches back.

#include "engine/common/word.h"
#include "engine/elf/relocations.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// A LUI that builds the address of a section, and what became of it.
struct LuiNote {
    std::uint64_t Word = 0; // in .text (in block words while the stubs are planned)
    std::string Section;
    bool Travels = false; // it branches to a stub now
    std::string Why;      // when it stays: why, a phrase a C programmer can act on
    bool Variable = false; // it stays because its section is writable
};

struct CarriedSection {
    std::string Name;
    std::size_t Words = 0;
};

struct StubPlan {
    std::vector<std::pair<std::size_t, Word>> Changes; // block word, its new value
    std::vector<Word> Appended;                         // the copies, then the stubs
    std::vector<CarriedSection> Carried;
    std::size_t Stubs = 0;
    std::vector<LuiNote> Luis; // in word order
    // The most of the allowance that a copy it made needed: with any
    // allowance from this up to the one it was given, the plan is the same,
    // since a copy is refused only where it would pass the allowance.
    std::size_t AllowanceNeeded = 0;
};

// Code of .text at block word `At`: the block's own, or a function it carries.
struct CodePlace {
    std::size_t At = 0;
    Word Address; // where its first word was linked
    std::size_t Words = 0;
};

// A block's code as the rewrite stage made it, and where each stretch of it
// was linked.
struct BlockSite {
    std::span<const Word> Words;
    std::span<const CodePlace> Places;
};

// `relocations` are those of .text that fall in the block's code, with
// their words (and paired %lo words) counted in block words, in order;
// `functionStarts`, the block words where a function symbol starts, in
// order. The copies take at most `wordsAllowed` words.
StubPlan PlanStubs(const BlockSite& block, std::span<const TextRelocation> relocations,
                   const TextRelocations& object, std::span<const std::uint64_t> functionStarts,
                   std::size_t wordsAllowed);

} // namespace divevavavozo
