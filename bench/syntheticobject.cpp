/*
 * Builds a MIPS32 ELF object of a wanted .text size and function count from pseudo-random
 * instructions. The start of every function is fixed first, because a call may aim at a function
 * not yet written; then each body is filled between a regular prologue and epilogue, and the
 * symbols and words go to ElfWriter. A single Random with a fixed seed runs through all the steps,
 * so adding, dropping or moving one draw changes everything generated after it.
 */
#include "bench/syntheticobject.h"

#include "tests/support/elfwriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace divevavavozo::bench {

namespace {

constexpr std::uint32_t MainWords = 16;
// With an average of 16 words, starts shift by up to 4 either way, so a function keeps at least 8
// words: enough for the 3 of the prologue and the 4 of the epilogue.
constexpr std::uint32_t MinimumAverageWords = 16;

// xorshift64*: fast, and the same numbers on every platform.
class Random {
public:
    std::uint32_t Next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // The bound must not be zero; results run from 0 to bound - 1.
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

private:
    // Must not be zero, since xorshift never leaves the zero state.
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Word index at which each function starts; the last one is main. Starts
// wander by a quarter of the average size so functions differ in length.
std::vector<std::uint32_t> FunctionStarts(const ObjectShape& shape, Random& random)
{
    const std::uint32_t words = shape.TextBytes / 4;
    // What the division leaves over goes to the last function before main.
    const std::uint32_t average = (words - MainWords) / shape.Functions;
    // The first start stays 0. With an average of 100 the second falls in 75 to 125 and the third
    // in 175 to 225, so starts always rise.
    std::vector<std::uint32_t> starts(shape.Functions + 1);
    for (std::uint32_t i = 1; i < shape.Functions; ++i)
        starts[i] = i * average - average / 4 + random.Below(average / 2 + 1);
    starts[shape.Functions] = words - MainWords;
    return starts;
}

std::uint32_t Register(Random& random)
{
    // The range leaves out sp and ra, so body code does not overwrite the stack pointer or the
    // return address.
    return 2 + random.Below(24); // v0 to t9
}

// One word of ordinary code, weighted roughly as compiled code is.
std::uint32_t BodyWord(Random& random)
{
    const std::uint32_t rs = Register(random) << 21;
    const std::uint32_t rt = Register(random) << 16;
    const std::uint32_t rd = Register(random) << 11;
    // A multiple of 4 up to 252, as lw and sw need aligned addresses.
    const std::uint32_t offset = random.Below(64) * 4;
    // The limits below are cumulative: 20 in 100 are lw, the next 12 sw, and the last 11 nop.
    const std::uint32_t pick = random.Below(100);
    if (pick < 20)
        return 0x8FA00000 | rt | offset; // lw rt, offset(sp)
    if (pick < 32)
        return 0xAFA00000 | rt | offset; // sw rt, offset(sp)
    if (pick < 48)
        return 0x24000000 | rs | rt | random.Below(0x10000); // addiu
    if (pick < 62) {
        constexpr std::uint32_t functs[] = {0x21, 0x23, 0x24, 0x25, 0x2A, 0x2B}; // addu subu and or slt sltu
        return rs | rt | rd | functs[random.Below(6)];
    }
    if (pick < 68)
        return 0x3C000000 | rt | random.Below(0x10000); // lui
    if (pick < 73)
        return 0x34000000 | rs | rt | random.Below(0x10000); // ori
    if (pick < 79)
        return rt | rd | (random.Below(32) << 6) | (random.Below(2) * 2); // sll, srl
    if (pick < 86)
        return (random.Below(2) ? 0x10000000 : 0x14000000) | rs | rt | (1 + random.Below(16)); // beq, bne
    if (pick < 89)
        return 0x30000000 | rs | rt | random.Below(0x100); // andi
    return 0; // nop
}

// Most calls go to a neighbouring function, as they do when a linker keeps
// a unit's functions together; one in 64 goes anywhere.
std::uint32_t CallWord(const std::vector<std::uint32_t>& starts, std::uint32_t caller, Random& random)
{
    // main, the last start, is left out and so is never called.
    const auto globals = static_cast<std::int64_t>(starts.size() - 1);
    std::int64_t callee = 0;
    if (random.Below(64) == 0) {
        callee = random.Below(static_cast<std::uint32_t>(globals));
    } else {
        // Up to 8 functions either way, held to the ends: caller 3 draws from -5 to 11, and what
        // is negative becomes 0. Hence the signed type.
        callee = std::clamp<std::int64_t>(std::int64_t{caller} - 8 + random.Below(17), 0, globals - 1);
    }
    const std::uint32_t target = SyntheticTextAddress + starts[static_cast<std::size_t>(callee)] * 4;
    // jal holds a word address, so the byte address is shifted by 2. The mask folds targets beyond
    // the window back into it: low bits 0x100040 become 0x40, field value 0x10.
    return 0x0F400000 | ((target & 0xFFFFF) >> 2); // jal into the first 1 MiB window
}

void WriteFunction(std::vector<std::uint32_t>& text, const std::vector<std::uint32_t>& starts, std::uint32_t index,
                   std::uint32_t end, bool randomWords, Random& random)
{
    // A multiple of 8 from 32 to 88.
    const std::uint32_t frame = 32 + 8 * random.Below(8);
    // Lowers sp, then saves ra and s0 at the top of the frame; a frame of 32 gives the 16-bit
    // immediate 0xFFE0.
    const std::uint32_t prologue[] = {0x27BD0000 | (-frame & 0xFFFF), 0xAFBF0000 | (frame - 4),
                                      0xAFB00000 | (frame - 8)};
    // Restores ra and s0 and returns; sp is raised in the delay slot of jr, which still runs
    // before the return takes effect.
    const std::uint32_t epilogue[] = {0x8FBF0000 | (frame - 4), 0x8FB00000 | (frame - 8), 0x03E00008,
                                      0x27BD0000 | frame};
    std::uint32_t word = starts[index];
    const auto put = [&](std::uint32_t value) { text[word++] = value; };
    for (const auto value : prologue)
        put(value);
    // Keeps the last 4 words for the epilogue.
    const std::uint32_t bodyEnd = end - 4;
    while (word < bodyEnd) {
        if (randomWords) {
            put(random.Next());
        } else if (word + 1 < bodyEnd && random.Below(32) == 0) {
            // A call is written only where two words are left, so its delay slot never falls on
            // the epilogue.
            put(CallWord(starts, index, random));
            put(0); // delay slot
        } else {
            put(BodyWord(random));
        }
    }
    for (const auto value : epilogue)
        put(value);
}

} // namespace

std::uint64_t MinimumTextBytes(std::uint32_t functions)
{
    // Counted in 64 bits, because 100 million functions already need 6400000064 bytes.
    return (std::uint64_t{MinimumAverageWords} * functions + MainWords) * 4;
}

std::vector<std::uint8_t> MakeSyntheticObject(const ObjectShape& shape)
{
    // FunctionStarts relies on this: it divides by the function count and subtracts main's words
    // without checking.
    if (shape.Functions == 0 || shape.TextBytes % 4 != 0 || shape.TextBytes < MinimumTextBytes(shape.Functions))
        throw std::invalid_argument("a .text of " + std::to_string(shape.TextBytes) + " bytes cannot hold " +
                                    std::to_string(shape.Functions) + " functions");
    Random random;
    const std::vector<std::uint32_t> starts = FunctionStarts(shape, random);
    const std::uint32_t words = shape.TextBytes / 4;
    std::vector<std::uint32_t> text(words);
    testing::ElfWriter writer;
    for (std::uint32_t i = 0; i < starts.size(); ++i) {
        const bool isMain = i + 1 == starts.size();
        // Each function runs up to the next start, so the symbols cover .text without gaps.
        const std::uint32_t end = isMain ? words : starts[i + 1];
        // main keeps ordinary code even when random words are asked for.
        WriteFunction(text, starts, i, end, shape.RandomWords && !isMain, random);
        writer.Function(isMain ? "main" : "func_" + std::to_string(i), SyntheticTextAddress + 4 * starts[i],
                        testing::GlobalFunction, 4 * (end - starts[i]));
    }
    return writer.Text(SyntheticTextAddress, text).Entry(SyntheticTextAddress + 4 * starts.back()).Build();
}

} // namespace divevavavozo::bench
