// Putting converted blocks into BASIC programs of every shape.

#include "engine/update/programupdate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

using namespace std::string_literals;

std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? lineEnd : "") + lines[i];
    return text;
}

// Blocks as they stand in a program, without the line end of the last line.
std::string OldInit(const std::string& lineEnd = "\r\n")
{
    return Joined({"CFunction lcd_init", "    00000000", "    DEADBEEF ", "End CFunction"}, lineEnd);
}

std::string NewInit(const std::string& lineEnd = "\r\n")
{
    return Joined({"CFunction lcd_init", "    00000004", "    11111111 22222222 ", "    33333333 44444444 ",
                   "End CFunction"},
                  lineEnd);
}

std::string NewClear(const std::string& lineEnd = "\r\n")
{
    return Joined({"CFunction lcd_clear", "    00000000", "    55555555 ", "End CFunction"}, lineEnd);
}

std::string OtherBlock()
{
    return Joined({"CFunction other", "    00000000", "    66666666 ", "End CFunction"}, "\r\n");
}

// The conversion's text: stamp line, "'" lines and blocks, all in CR LF.
std::string Converted(const std::vector<std::string>& blocks)
{
    std::string text = "'  File demo.bas  written 05-Mar-2015  14:07:09\r\n'\r\n";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        text += (i > 0 ? "\r\n'\r\n" : "") + blocks[i];
    return text + "\r\n";
}

const std::string InitOnly = Converted({NewInit()});
const std::string InitAndClear = Converted({NewInit(), NewClear()});

struct ShapeCase {
    std::string Name;
    std::string Program;
    std::string NewText;
    std::string Expected;
    std::vector<std::string> Done;
};

void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ProgramShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ProgramShapes, KeepEveryByteOutsideTheReplacedBlocks)
{
    const auto update = UpdateBlocks(GetParam().Program, GetParam().NewText);
    ASSERT_FALSE(update.Refusal) << *update.Refusal;
    EXPECT_EQ(update.Program, GetParam().Expected);
    EXPECT_EQ(update.Changed, GetParam().Expected != GetParam().Program);
    EXPECT_EQ(update.Done, GetParam().Done);
}

TEST_P(ProgramShapes, UpdatingTwiceGivesTheBytesOfOnce)
{
    const auto once = UpdateBlocks(GetParam().Program, GetParam().NewText);
    const auto twice = UpdateBlocks(once.Program, GetParam().NewText);
    ASSERT_FALSE(twice.Refusal) << *twice.Refusal;
    EXPECT_EQ(twice.Program, once.Program);
    EXPECT_FALSE(twice.Changed);
}

std::vector<ShapeCase> Shapes()
{
    const std::string replaced = "replaced lcd_init";
    return {
        {"BlockAtTheStart", OldInit() + "\r\n10 PRINT 1\r\n", InitOnly, NewInit() + "\r\n10 PRINT 1\r\n", {replaced}},
        {"BlockInTheMiddle", "10 A=1 ' caf\xE9\r\n\r\n" + OldInit() + "\r\n\r\n20 B=2\r\n", InitOnly,
         "10 A=1 ' caf\xE9\r\n\r\n" + NewInit() + "\r\n\r\n20 B=2\r\n", {replaced}},
        {"BlockAtTheEnd", "10 A=1\r\n'\r\n" + OldInit() + "\r\n", InitOnly, "10 A=1\r\n'\r\n" + NewInit() + "\r\n",
         {replaced}},
        {"BlockAtTheEndWithoutFinalLineEnd", "10 A=1\r\n" + OldInit(), InitOnly, "10 A=1\r\n" + NewInit(),
         {replaced}},
        {"BlockAdded", "10 A=1\r\n", InitOnly, "10 A=1\r\n'\r\n" + NewInit() + "\r\n", {"added lcd_init"}},
        {"BlockAddedWithoutFinalLineEnd", "10 A=1", InitOnly, "10 A=1\r\n'\r\n" + NewInit(), {"added lcd_init"}},
        {"BlockAddedToAnEmptyProgram", "", InitOnly, "'\r\n" + NewInit() + "\r\n", {"added lcd_init"}},
        {"ReplacedAndAdded", "10 A=1\r\n" + OldInit() + "\r\n20 B=2\r\n", InitAndClear,
         "10 A=1\r\n" + NewInit() + "\r\n20 B=2\r\n'\r\n" + NewClear() + "\r\n", {replaced, "added lcd_clear"}},
        {"LfLineEnds", "10 A=1\n" + OldInit("\n") + "\n20 B=2\n", InitAndClear,
         "10 A=1\n" + NewInit("\n") + "\n20 B=2\n'\n" + NewClear("\n") + "\n", {replaced, "added lcd_clear"}},
        {"CrLineEnds", "10 A=1\r" + OldInit("\r") + "\r20 B=2\r", InitAndClear,
         "10 A=1\r" + NewInit("\r") + "\r20 B=2\r'\r" + NewClear("\r") + "\r", {replaced, "added lcd_clear"}},
        // The first line end found is the program's; every other line keeps its own.
        {"MixedLineEnds", "10 A=1\n20 B=2\r\n" + OldInit("\r\n") + "\r\n30 C=3\r", InitAndClear,
         "10 A=1\n20 B=2\r\n" + NewInit("\n") + "\r\n30 C=3\r'\n" + NewClear("\n") + "\n",
         {replaced, "added lcd_clear"}},
        {"NoLineEndAtAllTakesCrLf", "10 A=1", InitAndClear,
         "10 A=1\r\n'\r\n" + NewInit() + "\r\n'\r\n" + NewClear(), {"added lcd_init", "added lcd_clear"}},
        {"NameInOtherCase", "cfunction LCD_Init\r\n    00000000\r\nEND CFUNCTION\r\n", InitOnly, NewInit() + "\r\n",
         {"replaced LCD_Init by lcd_init"}},
        {"IndentedHeaderAndEnd", "10 A=1\r\n \tCFunction   lcd_init\r\n    00000000\r\n\t End \t CFunction \r\n",
         InitOnly, "10 A=1\r\n" + NewInit() + "\r\n", {replaced}},
        {"HeaderWithParameterTypesAndEndWithComment",
         "CFunction lcd_init integer, integer\r\n    00000000\r\nEnd CFunction ' of lcd_init\r\n", InitOnly,
         NewInit() + "\r\n", {replaced}},
        {"OtherBlocksLeftAlone",
         OtherBlock() + "\r\n'\r\n" + OldInit() + "\r\nCSub lcd_clear\r\n    0\r\nEnd CSub\r\n" + OtherBlock() +
             "\r\n",
         InitOnly,
         OtherBlock() + "\r\n'\r\n" + NewInit() + "\r\nCSub lcd_clear\r\n    0\r\nEnd CSub\r\n" + OtherBlock() +
             "\r\n",
         {"left other (line 1) as it was", replaced, "left other (line 13) as it was"}},
        {"LookalikesAreNoHeaders",
         "' CFunction lcd_init\r\nCFunctionlcd_init\r\nCFunction lcd_init2\r\nEnd CFunction\r\n", InitOnly,
         "' CFunction lcd_init\r\nCFunctionlcd_init\r\nCFunction lcd_init2\r\nEnd CFunction\r\n'\r\n" + NewInit() +
             "\r\n",
         {"left lcd_init2 (line 3) as it was", "added lcd_init"}},
        {"AlreadyUpToDate", "10 A=1\r\n" + NewInit() + "\r\n", InitOnly, "10 A=1\r\n" + NewInit() + "\r\n",
         {"lcd_init is already up to date"}},
        {"NoNewBlocks", OldInit() + "\r\n", Converted({}), OldInit() + "\r\n",
         {"left lcd_init (line 1) as it was"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramShapes, ::testing::ValuesIn(Shapes()),
                         [](const auto& info) { return info.param.Name; });

struct RefusalCase {
    std::string Name;
    std::string Program;
    std::string NewText;
    std::string Message;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ProgramRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ProgramRefusals, NameTheLineAndGiveNoProgram)
{
    const auto update = UpdateBlocks(GetParam().Program, GetParam().NewText);
    ASSERT_TRUE(update.Refusal);
    EXPECT_EQ(*update.Refusal, GetParam().Message);
    EXPECT_FALSE(update.Changed);
    EXPECT_EQ(update.Program, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramRefusals,
    ::testing::Values(
        RefusalCase{"HeaderWithoutEndBeforeTheNextHeader",
                    "10 A=1\r\nCFunction other\r\n    0\r\n" + OldInit() + "\r\n", InitOnly,
                    "line 2: CFunction other has no End CFunction before the next CFunction on line 4"},
        RefusalCase{"HeaderWithoutEndBeforeTheEnd", OldInit() + "\r\nCFunction other\r\n    0\r\n", InitOnly,
                    "line 5: CFunction other has no End CFunction before the end of the text"},
        RefusalCase{"TwoBlocksWithTheNameOfANewOne", OldInit() + "\r\n10 A=1\r\n" + "cfunction LCD_INIT\r\nEnd CFunction",
                    InitOnly,
                    "line 6: a second block named LCD_INIT (the first is on line 1); it is unclear which one lcd_init "
                    "replaces"},
        RefusalCase{"NulByte", "10 A=1\r\n20 B=2\0\r\n"s + OldInit(), InitOnly,
                    "line 2 holds a NUL byte, which no BASIC text does"},
        RefusalCase{"TwoNewBlocksOfOneName", "10 A=1\r\n",
                    Converted({NewClear(), Joined({"CFunction LCD_CLEAR", "    00000000", "End CFunction"}, "\r\n")}),
                    "the conversion makes two blocks named lcd_clear, which the program cannot tell apart"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace divevavavozo
