#include "engine/mips/instructionuse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace divevavavozo::mips {
namespace {

// The cheap looks may say "maybe" too often, never "no" where the full
// decoding says yes: every opcode, with random fields and with each
// register field set to the register asked about.
TEST(InstructionUse, CheapLooksNeverMissWhatTheFullOneFinds)
{
    std::mt19937 random(20261225);
    for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
        for (int round = 0; round < 4000; ++round) {
            std::uint32_t word = (opcode << 26) | (random() & 0x03FFFFFF);
            const std::uint32_t reg = 1 + random() % 30; // any but $zero and $ra
            if (round % 4 != 0)
                word = (word & ~(31u << (21 - 5 * (round % 4 - 1)))) | reg << (21 - 5 * (round % 4 - 1));
            const InstructionUse use = UseOf(word);
            if (use.Relative) {
                EXPECT_TRUE(MayBeRelative(word)) << std::hex << word;
            }
            if (use.Touches(reg)) {
                EXPECT_TRUE(MayTouch(word, reg)) << std::hex << word << " register " << std::dec << reg;
            }
        }
    }
}

} // namespace
} // namespace divevavavozo::mips
