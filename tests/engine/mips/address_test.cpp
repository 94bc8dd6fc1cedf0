/*
 * Checks the address arithmetic in words and the rewriting of absolute calls as relative branches.
 * The first half steps an address by one word, counts the words between two addresses and finds
 * main's offset in the text. The second follows a call through its rewriting: IsCallWord picks the
 * word, CallTarget gets its target with the help of the text address, and RelativeCallWord encodes
 * the branch from the call's own address. RelativeCallFits tells whether the distance fits the
 * branch's 16-bit offset.
 */
#include "engine/mips/address.h"
#include "engine/mips/callrewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace divevavavozo {
namespace {

Word H(std::uint32_t value)
{
    return Word(value);
}

struct AddressCase {
    std::uint32_t From;
    std::uint32_t Next;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << HexText(Word(c.From));
}

class NextAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NextAddressTest, StepsOneWord)
{
    EXPECT_EQ(NextAddress(H(GetParam().From)), H(GetParam().Next));
}

// The carry has to pass through every digit, and the last address wraps to 0. An address off a
// word boundary keeps its low bits: 1 becomes 5.
INSTANTIATE_TEST_SUITE_P(Carries, NextAddressTest,
                         ::testing::Values(AddressCase{0x9D0000FC, 0x9D000100}, AddressCase{0x9D00FFFC, 0x9D010000},
                                           AddressCase{0x9FFFFFFC, 0xA0000000}, AddressCase{0xFFFFFFFC, 0x00000000},
                                           AddressCase{0x9D000001, 0x9D000005}));

TEST(WordDistance, TruncatesTowardsZero)
{
    EXPECT_EQ(WordDistance(H(0x1008), H(0x40)), 0x3F2);
    EXPECT_EQ(WordDistance(H(0x40), H(0x1008)), -0x3F2);
    // Seven bytes are one whole word in either direction; an arithmetic shift would give -2 for
    // the negative one.
    EXPECT_EQ(WordDistance(H(7), H(0)), 1);
    EXPECT_EQ(WordDistance(H(0), H(7)), -1);
}

struct MainOffsetCase {
    // Empty when the object has no main, which then counts as 0: with the text at 0x10 the offset
    // is (0 - 0x10) / 4 = -4, or FFFFFFFC.
    std::optional<std::uint32_t> Main;
    std::uint32_t Text;
    const char* Offset;
};

void PrintTo(const MainOffsetCase& c, std::ostream* out)
{
    *out << (c.Main ? HexText(Word(*c.Main)) : "none") << " in " << HexText(Word(c.Text));
}

class MainOffsetTest : public ::testing::TestWithParam<MainOffsetCase> {};

TEST_P(MainOffsetTest, CountsWordsFromTheLow20Bits)
{
    const auto& c = GetParam();
    const auto main = c.Main ? std::optional<Word>(H(*c.Main)) : std::nullopt;
    EXPECT_EQ(HexText(MainOffset(main, H(c.Text))), c.Offset);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MainOffsetTest,
    ::testing::Values(MainOffsetCase{0x9D00102C, 0x9D001000, "0000000B"},
                      MainOffsetCase{std::nullopt, 0x9D000000, "00000000"},
                      MainOffsetCase{std::nullopt, 0x9D000010, "FFFFFFFC"},
                      MainOffsetCase{0xBFC00010, 0x9D000000, "00000004"}, // upper 12 bits take no part
                      MainOffsetCase{0x9D000000, 0x9D000008, "FFFFFFFE"}));

struct CallCase {
    std::uint32_t Word;
    std::uint32_t Text;
    std::uint32_t At;
    std::uint32_t Target;
    std::uint32_t Rewritten;
};

void PrintTo(const CallCase& c, std::ostream* out)
{
    *out << HexText(Word(c.Word)) << " at " << HexText(Word(c.At));
}

class CallRewriteTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallRewriteTest, BecomesRelativeBranch)
{
    const auto& c = GetParam();
    ASSERT_TRUE(IsCallWord(H(c.Word)));
    const Word target = CallTarget(H(c.Word), H(c.Text));
    EXPECT_EQ(target, H(c.Target));
    // First case: the field 0x10 times 4 gives the target 0x9D000040. The branch counts from the
    // word after the call, 0x9D00100C, so it goes back 0xFCC bytes or 0x3F3 words, and -0x3F3 in
    // 16 bits is 0xFC0D.
    EXPECT_EQ(RelativeCallWord(H(c.At), target), H(c.Rewritten));
    EXPECT_TRUE(RelativeCallFits(H(c.At), target));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CallRewriteTest,
    ::testing::Values(CallCase{0x0F400010, 0x9D001000, 0x9D001008, 0x9D000040, 0x0411FC0D}, // backwards
                      CallCase{0x0F400404, 0x9D001000, 0x9D001000, 0x9D001010, 0x04110003}, // forwards
                      CallCase{0x0F40000B, 0x9D000000, 0x9D000010, 0x9D00002C, 0x04110006},
                      CallCase{0x0F4FFFFF, 0x9D000000, 0x9D0FFFF8, 0x9D0FFFFC, 0x04110000}));

TEST(CallRewrite, OnlyWordsBeginning0F4AreCalls)
{
    EXPECT_TRUE(IsCallWord(H(0x0F400000)));
    EXPECT_TRUE(IsCallWord(H(0x0F4FFFFF)));
    EXPECT_FALSE(IsCallWord(H(0x0F500000)));
    // This word has the same opcode as a jal, but the bits after it differ from 0x0F4, so it does
    // not count.
    EXPECT_FALSE(IsCallWord(H(0x0C400000)));
    EXPECT_FALSE(IsCallWord(H(0x0F3FFFFF)));
}

TEST(CallRewrite, TargetKeepsOnlyTheLow20BitsOfTheField)
{
    // 0xFFFFF times 4 is 0x3FFFFC; only its low 20 bits, 0xFFFFC, are kept, under the 0x9D0 of the
    // text address.
    EXPECT_EQ(HexText(CallTarget(H(0x0F4FFFFF), H(0x9D000000))), "9D0FFFFC");
}

TEST(CallRewrite, FarCallsDoNotFitTheOffset)
{
    // The branch offset counts from the next word: -32768 and 32767 are its ends.
    EXPECT_TRUE(RelativeCallFits(H(0x9D01FFFC), H(0x9D000000)));
    // One word further than the line above: -32769, just past the end. The next two lines do the
    // same forwards with 32767 and 32768.
    EXPECT_FALSE(RelativeCallFits(H(0x9D020000), H(0x9D000000)));
    EXPECT_TRUE(RelativeCallFits(H(0x9D000000), H(0x9D020000)));
    EXPECT_FALSE(RelativeCallFits(H(0x9D000000), H(0x9D020004)));
}

} // namespace
} // namespace divevavavozo
