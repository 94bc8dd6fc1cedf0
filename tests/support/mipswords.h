/*
 * Builds MIPS32 instruction words at compile time by shifting register numbers and immediates into
 * their bit fields; arguments are not range-checked, so register numbers must lie in 0 to 31.
 */
#pragma once

// MIPS32 words for tests written word by word.

#include <cstdint>

namespace divevavavozo::testing::mips {

inline constexpr std::uint32_t Nop = 0, JrRa = 0x03E00008;
inline constexpr std::uint32_t At = 1, V0 = 2, V1 = 3, A0 = 4, A1 = 5, A2 = 6, Sp = 29, Ra = 31;

constexpr std::uint32_t Lui(std::uint32_t rt, std::uint32_t upper) { return 0x3C000000u | rt << 16 | upper; }
constexpr std::uint32_t Addiu(std::uint32_t rt, std::uint32_t rs, std::uint32_t lower)
{
    // Masking lets a negative immediate through: Addiu(Sp, Sp, -8) gives 0x27BDFFF8.
    return 0x24000000u | rs << 21 | rt << 16 | (lower & 0xFFFF);
}
constexpr std::uint32_t Andi(std::uint32_t rt, std::uint32_t rs, std::uint32_t value)
{
    return 0x30000000u | rs << 21 | rt << 16 | value;
}
constexpr std::uint32_t Addu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt)
{
    return rs << 21 | rt << 16 | rd << 11 | 0x21;
}
constexpr std::uint32_t Sll(std::uint32_t rd, std::uint32_t rt, std::uint32_t shift)
{
    return rt << 16 | rd << 11 | shift << 6;
}
constexpr std::uint32_t Lbu(std::uint32_t rt, std::uint32_t base) { return 0x90000000u | base << 21 | rt << 16; }
constexpr std::uint32_t Lw(std::uint32_t rt, std::uint32_t base, std::uint32_t offset = 0)
{
    return 0x8C000000u | base << 21 | rt << 16 | (offset & 0xFFFF);
}
constexpr std::uint32_t Sw(std::uint32_t rt, std::uint32_t base, std::uint32_t offset = 0)
{
    return 0xAC000000u | base << 21 | rt << 16 | (offset & 0xFFFF);
}
constexpr std::uint32_t Jr(std::uint32_t rs) { return rs << 21 | 0x08; }
// BEQ rs, rt to `words` after the branch itself.
constexpr std::uint32_t Beq(std::uint32_t rs, std::uint32_t rt, std::int32_t words)
{
    // The hardware counts from the delay slot, one word after the branch, hence the minus one: 3
    // stores 2, and -1 stores 0xFFFE.
    return 0x10000000u | rs << 21 | rt << 16 | (static_cast<std::uint32_t>(words - 1) & 0xFFFF);
}
constexpr std::uint32_t B(std::int32_t words) { return Beq(0, 0, words); }
// Only bits 2 to 27 of the target fit; the top four come from the delay slot's address.
// Jal(0x9D001000) gives 0x0F400400.
constexpr std::uint32_t Jal(std::uint32_t target) { return 0x0C000000u | ((target >> 2) & 0x03FFFFFF); }

} // namespace divevavavozo::testing::mips
