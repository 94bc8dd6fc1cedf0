// Where a function loads the entries of a table of addresses, as GCC's
// shapes at -O0 to -Os give them, and each use the converter cannot follow,
// with its reason. Each case is a function written word by word; its LUI
// builds the table's address.

#include "engine/mips/tableloads.h"
#include "tests/support/mipswords.h"

#include <gtest/gtest.h>

#include <ostream>

namespace divevavavozo {
namespace {

using namespace testing::mips;

constexpr std::uint32_t Table = 0x0260; // %lo of the table

struct LoadsCase {
    const char* Name;
    std::vector<std::uint32_t> Code;
    std::size_t Lui;
    std::vector<std::size_t> Loads; // or, when empty:
    const char* Why = "";
    std::vector<std::size_t> Cases = {};
    std::vector<std::size_t> Callees = {};
};

void PrintTo(const LoadsCase& c, std::ostream* out) { *out << c.Name; }

class Loads : public ::testing::TestWithParam<LoadsCase> {};

TEST_P(Loads, AreFoundOrTheUseIsNamed)
{
    const auto& c = GetParam();
    std::vector<Word> code;
    for (const auto word : c.Code)
        code.push_back(Word(word));
    const TableLoads found = FindTableLoads(code, c.Lui, 0, code.size(), c.Cases, c.Callees);
    EXPECT_EQ(found.Loads, c.Loads) << found.Why;
    EXPECT_NE(found.Why.find(c.Why), std::string::npos) << found.Why;
    EXPECT_EQ(found.Why.empty(), std::string(c.Why).empty()) << found.Why;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Loads,
    ::testing::Values(
        // switch (a0) at -O2: the index checked, the entry loaded and jumped to.
        LoadsCase{"AJumpTable",
                  {Sll(A0, A0, 2), Lui(V0, 0x9D00), Addiu(V0, V0, Table), Addu(V0, V0, A0), Lw(V0, V0), Jr(V0), Nop,
                   JrRa, Addiu(V0, A1, 1), JrRa, Addiu(V0, A1, 2)},
                  1, {4}, "", {7, 9}},
        // The jump is followed into the case code, which loads another entry.
        LoadsCase{"AJumpTableWhoseCaseLoadsAnEntryToo",
                  {Lui(V1, 0x9D00), Addiu(V1, V1, Table), Addu(V0, V1, A0), Lw(V0, V0), Jr(V0), Nop, JrRa,
                   Lw(V0, V1, 4)},
                  0, {3, 7}, "", {6}},
        LoadsCase{"AJumpTableWhoseCaseReadsItOtherwise",
                  {Lui(V1, 0x9D00), Addiu(V1, V1, Table), Addu(V0, V1, A0), Lw(V0, V0), Jr(V0), Nop, JrRa,
                   Lbu(V0, V1)},
                  0, {}, "other than to load its entries", {6}},
        LoadsCase{"AStringTableAtO0",
                  {Lui(V0, 0x9D00), Sll(V1, V1, 2), Addiu(V0, V0, Table), Addu(V0, V1, V0), Lw(V0, V0), Lbu(V0, V0),
                   JrRa, Nop},
                  0, {4}},
        // color_name at -O2: the load fills the return's delay slot.
        LoadsCase{"ALoadInTheDelaySlotOfTheReturn",
                  {Lui(V0, 0x9D00), Addiu(V0, V0, Table), Addu(A0, A0, V0), JrRa, Lw(V0, A0)},
                  0, {4}},
        // sum over the table: the pointer steps through it in a loop.
        LoadsCase{"ATableReadInALoop",
                  {Lui(A1, 0x9D00), Addiu(A1, A1, Table), Lw(A2, A1), Addiu(A1, A1, 4), Lbu(A2, A2),
                   Beq(A0, V1, -4), Addu(V0, V0, A2), JrRa, Nop},
                  0, {2}},
        // A tail call through an entry to handlers that never read $a2.
        LoadsCase{"AHandlerThatReadsNotWhatItIsHanded",
                  {Lui(A2, 0x9D00), Addiu(A2, A2, Table), Addu(V0, V0, A2), Lw(V0, V0), Jr(V0), Nop, Nop, Nop,
                   JrRa, Addiu(V0, A0, 1)},
                  0, {3}, "", {}, {8}},
        LoadsCase{"AHandlerThatReadsIt",
                  {Lui(A2, 0x9D00), Addiu(A2, A2, Table), Addu(V0, V0, A2), Lw(V0, V0), Jr(V0), Nop, Nop, Nop,
                   JrRa, Lw(V0, A2)},
                  0, {}, "passed to a call", {}, {8}},
        LoadsCase{"PassedToACall", {Lui(A0, 0x9D00), Jal(0x9D000100), Addiu(A0, A0, Table), JrRa, Nop}, 0, {},
                  "passed to a call"},
        LoadsCase{"Stored", {Lui(V0, 0x9D00), Addiu(V0, V0, Table), Sw(V0, Sp), JrRa, Nop}, 0, {}, "stored"},
        LoadsCase{"Compared", {Lui(V0, 0x9D00), Addiu(V0, V0, Table), Beq(V0, A0, 3), Nop, JrRa, Nop}, 0, {},
                  "compared"},
        LoadsCase{"Returned", {Lui(V0, 0x9D00), JrRa, Addiu(V0, V0, Table)}, 0, {}, "returned"},
        LoadsCase{"ReadAsBytes", {Lui(V0, 0x9D00), Addiu(V0, V0, Table), Lbu(V0, V0), JrRa, Nop}, 0, {},
                  "other than to load its entries"},
        // On one path $v1 holds the table, on the other something else.
        LoadsCase{"OnlyOnSomePaths",
                  {Beq(A1, 0, 3), Nop, Lui(V1, 0x9D00), Lw(V0, V1, Table), JrRa, Nop},
                  2, {}, "cannot tell"},
        LoadsCase{"NoLoadAtAll", {Lui(V0, 0x9D00), Addiu(V0, V0, Table), Addiu(V0, 0, 0), JrRa, Nop}, 0, {},
                  "no load"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
