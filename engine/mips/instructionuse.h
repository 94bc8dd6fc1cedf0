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

// Cheap looks before UseOf, for passes over every word of a block: false
// only where UseOf says the word is no relative branch...
constexpr bool MayBeRelative(std::uint32_t word)
{
    const std::uint32_t opcode = word >> 26;
    return opcode == 0x01 || (opcode >= 0x04 && opcode <= 0x07) || opcode == 0x11 ||
           (opcode >= 0x14 && opcode <= 0x17);
}

// ...and where it says the word neither reads nor writes `reg`, which is not
// $ra: every register it names but $ra lies in the rs, rt or rd field.
constexpr bool MayTouch(std::uint32_t word, std::uint32_t reg)
{
    return ((word >> 21) & 31) == reg || ((word >> 16) & 31) == reg || ((word >> 11) & 31) == reg;
}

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
