#pragma once

// What a MIPS32 instruction does with the general registers and the flow of
// control, as far as moving it elsewhere needs to know.

#include <cstdint>

namespace divevavavozo::mips {

struct InstructionUse {
    bool Known = false;        // an instruction this table describes
    std::uint32_t Reads = 0;   // a bit a register
    std::uint32_t Writes = 0;
    bool Branch = false;       // it has a delay slot
    bool Likely = false;       // its delay slot runs only when it is taken
    bool Relative = false;     // its target is 16 bits of words from the delay slot
    bool Touches(std::uint32_t reg) const { return ((Reads | Writes) >> reg) & 1; }
};

InstructionUse UseOf(std::uint32_t word);

// The PC-relative branch's target, in words from the branch itself.
constexpr std::int64_t RelativeTarget(std::uint32_t word)
{
    return 1 + static_cast<std::int16_t>(word & 0xFFFF);
}

constexpr std::uint32_t WithRelativeTarget(std::uint32_t word, std::int64_t wordsFromBranch)
{
    return (word & 0xFFFF0000u) | (static_cast<std::uint32_t>(wordsFromBranch - 1) & 0xFFFFu);
}

constexpr bool RelativeReaches(std::int64_t wordsFromBranch)
{
    return wordsFromBranch - 1 >= -32768 && wordsFromBranch - 1 <= 32767;
}

} // namespace divevavavozo::mips
