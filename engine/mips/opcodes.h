#pragma once

// The MIPS32 instruction fields the rewriting and the checks look at.

#include <cstdint>

namespace divevavavozo::mips {

constexpr std::uint32_t Opcode(std::uint32_t word)
{
    return word >> 26;
}

// The base register of a load, store or ADDIU; rs in the format's terms.
constexpr std::uint32_t BaseRegister(std::uint32_t word)
{
    return (word >> 21) & 31;
}

inline constexpr std::uint32_t J = 0x02;
inline constexpr std::uint32_t JAL = 0x03;
inline constexpr std::uint32_t LUI = 0x0F;
inline constexpr std::uint32_t ADDIU = 0x09;
inline constexpr std::uint32_t LW = 0x23;

// The function field of SPECIAL (opcode 0) instructions.
inline constexpr std::uint32_t JR = 0x08;
inline constexpr std::uint32_t ADDU = 0x21;
inline constexpr std::uint32_t OR = 0x25;
inline constexpr std::uint32_t GlobalPointer = 28; // $gp

} // namespace divevavavozo::mips
