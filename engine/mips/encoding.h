#pragma once

// The words this tool writes itself, and the registers they name.

#include <cstdint>

namespace divevavavozo::mips {

inline constexpr std::uint32_t Zero = 0;
inline constexpr std::uint32_t At = 1;  // $1, which a stub borrows to keep $ra
inline constexpr std::uint32_t T9 = 25; // where -mabicalls code keeps a callee's address
inline constexpr std::uint32_t Ra = 31; // $ra, which BAL sets

inline constexpr std::uint32_t Nop = 0;
inline constexpr std::uint32_t Bal = 0x04110000;    // bgezal $0: a call relative to the delay slot
inline constexpr std::uint32_t Branch = 0x10000000; // b (beq $0, $0)

constexpr std::uint32_t LuiWord(std::uint32_t reg, std::uint32_t upper)
{
    return 0x3C000000u | (reg << 16) | (upper & 0xFFFF);
}

constexpr std::uint32_t AddiuWord(std::uint32_t reg, std::uint32_t lower)
{
    return 0x24000000u | (reg << 21) | (reg << 16) | (lower & 0xFFFF);
}

// addu rd, rs, rt
constexpr std::uint32_t AdduWord(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt)
{
    return (rs << 21) | (rt << 16) | (rd << 11) | 0x21;
}

} // namespace divevavavozo::mips
