/*
 * Checks what a conversion makes of small ELF objects built in memory: the CFunction text, the
 * listing printed around it and the problems reported. The table tests pass an ElfWriter object
 * through Convert, which hands back text, listing and report together, and compare them with
 * results spelled out line by line. Tests that need their own clock, file names, options or text
 * sink call ConvertSourceBytes or ConversionRun on a fake platform instead. The filler words run
 * upwards from a base value, and functions in one object are given different bases, so a word in
 * the wrong block or line shows by its value.
 */
#include "tests/support/elfwriter.h"
#include "tests/support/runhelpers.h"
#include "tests/support/wordcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace divevavavozo {
namespace {

using testing::Bytes;
using testing::Convert;
using testing::CrLfText;
using testing::ElfWriter;

using testing::Concat;
using testing::Line;
using testing::Mentions;
using testing::OutputOf;
using testing::Stamp;
using testing::Words;

// Start of .text in nearly all objects here. A MIPS jal holds 26 bits of word index and takes the
// top four address bits from where it stands, so under this base the word 0F40000B means index
// 340000B, times 4, which is D00002C, and with the leading 9 the address 9D00002C.
constexpr std::uint32_t Text = 0x9D000000;

// An object, a mode and the whole text it gives, with every line the run
// reports beside it ("warning: ..." or "note: ...", with its fix).
struct TextCase {
    // Becomes part of the GoogleTest test name through the lambda at the end of the table, so it
    // must be unique there and hold letters, digits or underscores, no spaces.
    const char* Name;
    ConversionMode Mode;
    Bytes Object;
    // The lines stand without their endings; CrLfText puts those on before the comparison, so a
    // missing or doubled CR LF in the output fails the case.
    std::vector<std::string> Lines;
    // A case that leaves this out still checks something: the comparison is with an empty list, so
    // a single unexpected warning or note fails it.
    std::vector<std::string> Problems = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Texts : public ::testing::TestWithParam<TextCase> {};

TEST_P(Texts, AreWrittenWholeWithWhatTheRunReports)
{
    const auto& c = GetParam();
    const auto converted = Convert(c.Object, c.Mode);
    EXPECT_EQ(converted.Report.Outcome, RunOutcome::Converted);
    // The comparison is of the whole text and not a search in it, so a stray empty line, an extra
    // block or a lost trailing space fails as surely as a wrong word.
    EXPECT_EQ(OutputOf(converted), CrLfText(c.Lines));
    // The mode line is the fourth of the listing, after the processing line, the saving line and a
    // blank one. A new line put before it shifts this index, here and in the test of odd modes.
    EXPECT_EQ(converted.Listing[3], c.Mode == ConversionMode::Merge ? "'  Using merge Mode" : "'  Using join Mode");
    std::vector<std::string> problems;
    // Each diagnostic is turned into the text a user would read, severity included, so a note that
    // becomes a warning fails the case. Their order counts too.
    for (const auto& problem : converted.Report.Problems)
        problems.push_back(DiagnosticText(problem));
    EXPECT_EQ(problems, c.Problems);
}

// Gives foo eleven words, 0 to 10, and main the two after them. A caller must therefore place main
// at word 11, byte offset 2C, or the call inside foo no longer leads to it.
std::vector<std::uint32_t> CallsMainAfterSevenWords()
{
    auto foo = Words(11);
    // The call is at 9D000010 and a MIPS branch counts from the word after it, 9D000014. To main
    // at 9D00002C that is 18 hex bytes, or 6 words, hence the 04110006 in the expected text.
    foo[4] = 0x0F40000B; // calls main, seven words after the call
    return Concat({foo, {0x03E00008, 0x00001025}});
}

// Exactly one full output line, as the text puts eight words on a line. It serves the cases where
// a function fills its line to the end or runs one word beyond it.
const std::vector<std::string> EightWords{"27BD0000", "27BD0001", "27BD0002", "27BD0003",
                                          "27BD0004", "27BD0005", "27BD0006", "27BD0007"};

// Join writes a block for each function but main, and merge one block for all, with a comment line
// before each function's words. A new function starts a new line even if the last is not full:
// foo's ninth word, 27BD0008, stands alone before 'main. The number under CFunction is the entry
// point in words from the block's start: main at byte 36 of a merged text gives 00000009, and two
// helper words before foo give 00000002. In the last case .text starts at 9D000010, and FFFFFFFC
// is -4, the words from there back to 9D000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Texts,
    ::testing::Values(
        // The block carries main, which foo calls; nothing else of main is written.
        TextCase{"JoinCallIsRewrittenAndMainCarried", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, CallsMainAfterSevenWords())
                     .Function("foo", 0x9D000000)
                     .Function("main", 0x9D00002C)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000",
                  Line({"27BD0000", "27BD0001", "27BD0002", "27BD0003", "04110006", "27BD0005", "27BD0006",
                        "27BD0007"}),
                  Line({"27BD0008", "27BD0009", "27BD000A", "03E00008", "00001025"}), "End CFunction"}},
        TextCase{"JoinMainFirstOpensNoEmptyBlock", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(2, 0x03E00000), Words(3)}))
                     .Function("main", Text)
                     .Function("foo", Text + 8)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000", Line({"27BD0000", "27BD0001", "27BD0002"}),
                  "End CFunction"}},
        TextCase{"JoinMainLastEndsWithTheLineBeforeIt", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(3), Words(2, 0x03E00000)}))
                     .Function("foo", Text)
                     .Function("main", Text + 12)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000", Line({"27BD0000", "27BD0001", "27BD0002"}),
                  "End CFunction"}},
        // foo: 3 words, main: 8 words, bar: 2 words.
        TextCase{"JoinPartialLineStaysWithItsFunctionAcrossMain", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(3), Words(8, 0x03E00000), Words(2, 0x24020000)}))
                     .Function("foo", Text)
                     .Function("main", Text + 12)
                     .Function("bar", Text + 44)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000", Line({"27BD0000", "27BD0001", "27BD0002"}),
                  "End CFunction", "'", "CFunction bar", "    00000000", Line({"24020000", "24020001"}),
                  "End CFunction"}},
        TextCase{"JoinFullLinesBeforeMainLeaveNoEmptyLine", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(8), Words(2, 0x03E00000)}))
                     .Function("foo", Text)
                     .Function("main", Text + 32)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000", Line(EightWords), "End CFunction"}},
        TextCase{"MergeOneBlockWithACommentPerFunction", ConversionMode::Merge,
                 ElfWriter()
                     .Text(Text, Concat({Words(9), Words(2, 0x03E00000), Words(1, 0x24020000)}))
                     .Function("foo", Text)
                     .Function("main", Text + 36)
                     .Function("bar", Text + 44)
                     .Build(),
                 {Stamp, "'", "CFunction demo", "    00000009", "    'foo", Line(EightWords), Line({"27BD0008"}),
                  "    'main", Line({"03E00000", "03E00001"}), "    'bar", Line({"24020000"}), "End CFunction"}},
        TextCase{"JoinFunctionsSharingAnAddress", ConversionMode::Join,
                 ElfWriter().Text(Text, Words(2)).Function("alias", Text).Function("foo", Text).Build(),
                 {Stamp, "'", "CFunction alias", "    00000000", "End CFunction", "'", "CFunction foo", "    00000000",
                  Line({"27BD0000", "27BD0001"}), "End CFunction"}},
        TextCase{"MergeFunctionsSharingAnAddress", ConversionMode::Merge,
                 ElfWriter().Text(Text, Words(2)).Function("alias", Text).Function("foo", Text).Build(),
                 {Stamp, "'", "CFunction demo", "    00000000", "    'alias", "    'foo", Line({"27BD0000", "27BD0001"}),
                  "End CFunction"}},
        // A static helper of 2 words lies before foo; bar is first in the
        // table but later in .text.
        TextCase{"JoinLeadingWordsBelongToTheFirstFunctionReached", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(2, 0x00851000), Words(3), Words(1, 0x24020000)}))
                     .Function("bar", Text + 20)
                     .Function("foo", Text + 8)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000002", Line({"00851000", "00851001"}),
                  Line({"27BD0000", "27BD0001", "27BD0002"}), "End CFunction", "'", "CFunction bar", "    00000000",
                  Line({"24020000"}), "End CFunction"},
                 {"note: the 2 words of .text before foo open its block; its entry point is at offset 00000002"}},
        TextCase{"JoinLeadingWordsGoWithMainWhenMainIsFirst", ConversionMode::Join,
                 ElfWriter()
                     .Text(Text, Concat({Words(2, 0x00851000), Words(2, 0x03E00000), Words(1)}))
                     .Function("main", Text + 8)
                     .Function("foo", Text + 16)
                     .Build(),
                 {Stamp, "'", "CFunction foo", "    00000000", Line({"27BD0000"}), "End CFunction"},
                 {"note: the 2 words of .text before main were left out with it; a block whose code calls them carries a copy"}},
        TextCase{"MergeLeadingWordsLieInsideTheBlock", ConversionMode::Merge,
                 ElfWriter()
                     .Text(Text, Concat({Words(2, 0x00851000), Words(2, 0x03E00000)}))
                     .Function("main", Text + 8)
                     .Build(),
                 {Stamp, "'", "CFunction demo", "    00000002", Line({"00851000", "00851001"}), "    'main",
                  Line({"03E00000", "03E00001"}), "End CFunction"}},
        TextCase{"MergeWithoutFunctionsEveryWordIsInTheBlock", ConversionMode::Merge,
                 ElfWriter().Text(Text + 0x10, Words(2)).Build(),
                 {Stamp, "'", "CFunction demo", "    FFFFFFFC", Line({"27BD0000", "27BD0001"}), "End CFunction"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Join, ListingHoldsTheRunAndTheTextLineForLine)
{
    const auto bytes = ElfWriter()
                           .Text(Text, Words(3))
                           .Function("foo", Text)
                           .Build();
    const auto converted = Convert(bytes, ConversionMode::Join);
    // The text sits in the middle of the listing: nine lines come before the stamp, and two blank
    // ones and the verdict follow End CFunction. Adding a line on either side means changing the
    // offsets 9 and 3 below as well.
    const std::vector<std::string> expected{"'  processing obj.elf",
                                            "'  saving to  ",
                                            " ",
                                            "'  Using join Mode",
                                            " ",
                                            "'  Functions found:",
                                            "'  Address    Function",
                                            "'  9D000000  foo",
                                            "",
                                            Stamp,
                                            "'",
                                            "CFunction foo",
                                            "    00000000",
                                            Line({"27BD0000", "27BD0001", "27BD0002"}),
                                            "End CFunction",
                                            " ",
                                            " ",
                                            "'  the one function can run where its block is loaded"};
    EXPECT_EQ(converted.Listing, expected);
    // Cuts the text back out of the expected listing, from the stamp to End CFunction, so that one
    // list proves both that the listing repeats the text and that the output holds nothing else.
    const std::vector<std::string> textPart(expected.begin() + 9, expected.end() - 3);
    EXPECT_EQ(OutputOf(converted), CrLfText(textPart));
}

TEST(Conversion, CallsAreRewrittenInBothModesAndOthersKept)
{
    // Not the usual base: .text begins 1000 hex bytes higher, so that the third call can lead to
    // an address before it.
    const std::uint32_t text = 0x9D001000;
    // The calls lead to 9D400040, 91000040 and 9D000040. All three lie outside this .text of three
    // words, yet the last is expected to be rewritten, so the choice does not depend on the target
    // being inside .text.
    const auto bytes = ElfWriter()
                           .Text(text, {0x0F500010, 0x0C400010, 0x0F400010})
                           .Function("foo", text)
                           .Build();
    for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
        const auto output = OutputOf(Convert(bytes, mode));
        // The third word is at 9D001008 and its branch counts from 9D00100C. Back to 9D000040 is
        // FCC hex bytes, or 3F3 words, and -3F3 in 16 bits is FC0D.
        EXPECT_NE(output.find(Line({"0F500010", "0C400010", "0411FC0D"})), std::string::npos) << output;
    }
}

TEST(Conversion, ModesOtherThanMergeAreJoin)
{
    const auto bytes = ElfWriter().Text(Text, Words(2)).Function("foo", Text).Build();
    // The value 7 names no mode of the two used here. The run must neither refuse it nor mix the
    // modes: the listing says join and the text equals that of a join run.
    const auto odd = Convert(bytes, static_cast<ConversionMode>(7));
    EXPECT_EQ(odd.Listing[3], "'  Using join Mode");
    EXPECT_EQ(odd.Clipboard, Convert(bytes, ConversionMode::Join).Clipboard);
}

TEST(Conversion, FunctionNotOnAWordStaysWithTheOneBefore)
{
    // The text covers 9D000000 to 9D00000F. An address 6 bytes in falls inside the second word,
    // and 100 hex bytes in is past the end, so neither name can open a block or a comment line.
    const auto bytes = ElfWriter()
                           .Text(Text, Words(4))
                           .Function("foo", Text)
                           .Function("odd", Text + 6)
                           .Function("outside", Text + 0x100)
                           .Build();
    for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
        const auto converted = Convert(bytes, mode);
        const auto& output = OutputOf(converted);
        // The line ending is part of the search because both a block header and a merge comment
        // end with the function's name.
        EXPECT_EQ(output.find("odd\r\n"), std::string::npos);
        // All four words on one line show that foo was not cut at the misplaced name.
        EXPECT_NE(output.find(Line({"27BD0000", "27BD0001", "27BD0002", "27BD0003"})), std::string::npos);
        EXPECT_TRUE(Mentions(converted.Report, "function odd at 9D000006 does not start a word of .text"));
        EXPECT_TRUE(Mentions(converted.Report, "function outside at 9D000100 does not start a word of .text"));
        EXPECT_EQ(converted.Report.Outcome, RunOutcome::Converted);
        // The warnings follow the text, so the text stays whole in the listing.
        const auto end = std::find(converted.Listing.begin(), converted.Listing.end(), "End CFunction");
        // Counting starts at End CFunction and asks for both warnings there, so a warning printed
        // before or within the text makes the count fall short.
        EXPECT_EQ(std::count_if(end, converted.Listing.end(),
                                [](const std::string& l) { return l.rfind("'  warning: ", 0) == 0; }),
                  2);
    }
}

TEST(Conversion, TenByteTextTakesTwoBytesFromWhatFollows)
{
    // Ten bytes are two whole words and half of a third. The output must still give three words
    // and not drop the odd bytes.
    Bytes text = testing::WordBytes({0x11111111, 0x22222222});
    text.insert(text.end(), {0x33, 0x33});
    // The .data bytes 44 55 complete the last word. Read as little-endian, 33 33 44 55 is
    // 55443333, the third word expected below.
    const auto bytes = ElfWriter().Section(".text", Text, text).Section(".data", 0, {0x44, 0x55}).Function("f", Text).Build();
    EXPECT_NE(OutputOf(Convert(bytes, ConversionMode::Join)).find(Line({"11111111", "22222222", "55443333"})),
              std::string::npos);
}

struct NoBlockCase {
    const char* Name;
    ConversionMode Mode;
    Bytes Object;
    // The reason after the fixed opening of the message. It tells apart a text without words from
    // a join in which no function is left to carry a block.
    const char* Why;
};

class NoBlock : public ::testing::TestWithParam<NoBlockCase> {};

TEST_P(NoBlock, WritesNoEndWithoutABlock)
{
    const auto converted = Convert(GetParam().Object, GetParam().Mode);
    // The stamp and the line after it are still written, but there must be no End CFunction
    // without a CFunction before it.
    EXPECT_EQ(OutputOf(converted), CrLfText({Stamp, "'"}));
    EXPECT_TRUE(Mentions(converted.Report, std::string("no CFunction block was written: ") + GetParam().Why));
    // A run that yields no block counts as converted all the same; the message is the sign that
    // there is nothing to use.
    EXPECT_EQ(converted.Report.Outcome, RunOutcome::Converted);
}

// Empty text is a reason in either mode. A lone main, or no function at all, is one in join mode,
// while the table above shows merge giving a block for words without any function.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoBlock,
    ::testing::Values(
        NoBlockCase{"JoinOnlyMain", ConversionMode::Join,
                    ElfWriter().Text(Text, Words(2)).Function("main", Text).Build(),
                    "no listed function other than main starts a word of .text"},
        NoBlockCase{"JoinNoFunctions", ConversionMode::Join, ElfWriter().Text(Text, Words(2)).Build(),
                    "no listed function other than main starts a word of .text"},
        NoBlockCase{"JoinEmptyText", ConversionMode::Join, ElfWriter().Text(Text, {}).Function("f", Text).Build(),
                    ".text holds no words"},
        NoBlockCase{"MergeEmptyText", ConversionMode::Merge, ElfWriter().Text(Text, {}).Function("f", Text).Build(),
                    ".text holds no words"},
        NoBlockCase{"MergeNoTextSection", ConversionMode::Merge, ElfWriter().Function("f", Text).Build(),
                    ".text holds no words"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Conversion, FarCallIsStillRewrittenWithAWarning)
{
    // One word more than the shortest text whose last word is already out of reach backwards: the
    // call is word 8001 hex, at 9D020004, and 16 signed bits reach back 8000 hex words from the
    // word after it.
    std::vector<std::uint32_t> words(0x8002, 0);
    words.back() = 0x0F400000; // a call back to the first word, 0x8001 words before it
    const auto bytes = ElfWriter().Text(Text, words).Function("f", Text).Build();
    const auto converted = Convert(bytes, ConversionMode::Merge);
    // From 9D020008 back to 9D000000 is 8002 hex words. The low 16 bits of -8002 are 7FFE, a
    // positive distance, so the rewritten word branches forward; this is why the warning has to go
    // with it.
    EXPECT_NE(OutputOf(converted).find("04117FFE \r\nEnd CFunction"), std::string::npos);
    EXPECT_TRUE(Mentions(converted.Report,
                         "f's call at 9D020004 to f (9D000000) (the word 0F400000) is too far for a relative branch"));
}

// Each function that cannot run is named however many words say so: the
// words of one kind in one function are named up to three, then counted.
TEST(Conversion, ManyWordLinesOfOneKindAreCountedPastThreeAFunction)
{
    std::vector<std::uint32_t> words(0x8002, 0);
    // The first of these calls is word 8002 hex, already 8003 hex words from its target when
    // counted from the word after it, and the later ones are farther still.
    words.insert(words.end(), 120, 0x0F400000); // all too far back to the first word
    ElfWriter writer;
    writer.Text(Text, words).Function("f", Text);
    for (int i = 0; i < 150; ++i)
        writer.Function("odd", Text + 1);
    // Puts the border between f and g after 60 of the 120 calls. Each function thus has 60 failing
    // words: 3 named and 57 counted.
    writer.Function("g", Text + 4 * 0x8002 + 4 * 60);
    const auto converted = Convert(writer.Build(), ConversionMode::Merge);
    const auto& problems = converted.Report.Problems;
    // Counts the problems that contain a piece of text, whatever their place in the list, so these
    // checks leave the order of the warnings open.
    const auto count = [&](const std::string& text) {
        return std::count_if(problems.begin(), problems.end(),
                             [&](const Diagnostic& d) { return d.Text.find(text) != std::string::npos; });
    };
    // Misplaced functions have a limit of their own: of 150, the first 100 get a line each and the
    // other 50 share one.
    EXPECT_EQ(count("function odd at 9D000001 does not start a word"), 100);
    EXPECT_EQ(count("and 50 more functions that do not start a word of .text"), 1);
    // Three for f and three for g. The limit holds per function, so the many calls in f do not use
    // up the lines of g.
    EXPECT_EQ(count("is too far for a relative branch; the rewritten word branches elsewhere"), 6);
    EXPECT_EQ(count("f's call at"), 3);
    EXPECT_EQ(count("g's call at"), 3);
    EXPECT_EQ(count("and 57 more calls too far for a relative branch in f"), 1);
    EXPECT_EQ(count("and 57 more calls too far for a relative branch in g"), 1);
    EXPECT_EQ(problems.back().Text, "2 of 2 functions cannot run where the block is loaded: f, g");
    // Only f and g get a verdict; the 150 misplaced names start no word. The size is asserted
    // first because the next check indexes the list.
    ASSERT_EQ(converted.Report.Functions.size(), 2u);
    // Sixty failing calls of the same kind leave one reason and not sixty.
    EXPECT_EQ(converted.Report.Functions[1].Reasons,
              std::vector<std::string>{"calls f too far for a relative branch"});
}

// A front end that neither shows nor checks the verdicts is spared them; the
// warnings still name every function that cannot run, and the listing still
// says when all can.
TEST(Conversion, WithoutVerdictsTheWarningsAndTheListingAreTheSame)
{
    // The first word of f, 3C029D00, is a MIPS lui that loads 9D00, the upper half of this text's
    // own addresses. That ties f to where it was linked, so the object reports problems.
    const auto failing = ElfWriter()
                             .Text(Text, {0x3C029D00, 0x03E00008, 0, 0, 0x03E00008, 0})
                             .Function("f", Text)
                             .Function("g", Text + 16)
                             .Build();
    const auto running = ElfWriter().Text(Text, Words(4)).Function("f", Text).Function("g", Text + 8).Build();
    for (const auto& [bytes, fails] : {std::pair{failing, true}, std::pair{running, false}}) {
        for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
            // Each run has its own platform, so the listings can be compared whole and neither run
            // adds to the other's.
            testing::FakePlatform with;
            testing::FakePlatform without;
            const ChosenFiles files{"obj.elf", "", "demo"};
            const auto all = ConvertSourceBytes(bytes, mode, files, with.Seams());
            const auto spared = ConvertSourceBytes(bytes, mode, files, without.Seams(), {.Verdicts = false});
            EXPECT_EQ(all.Functions.size(), 2u);
            EXPECT_EQ(all.Problems.empty(), !fails);
            EXPECT_TRUE(spared.Functions.empty());
            EXPECT_EQ(without.Listing.Lines, with.Listing.Lines);
            // The number of problems and the last one are compared. Together with the equal
            // listings this shows that leaving out the verdicts takes away the Functions list and
            // no message.
            EXPECT_EQ(spared.Problems.size(), all.Problems.size());
            EXPECT_EQ(spared.Problems.empty() ? "" : spared.Problems.back().Text,
                      all.Problems.empty() ? "" : all.Problems.back().Text);
        }
    }
}

TEST(Conversion, RefusedSourceLeavesTheClipboardAlone)
{
    const auto converted = Convert(Bytes{'n', 'o', 'p', 'e'}, ConversionMode::Join);
    EXPECT_EQ(converted.Report.Outcome, RunOutcome::SourceFailed);
    // The clipboard value is unset, which differs from an empty text: nothing was handed over, so
    // what the user had copied before is kept.
    EXPECT_FALSE(converted.Clipboard);
    EXPECT_EQ(converted.Listing.back(),
              "'  obj.elf: error: the file is not an ELF object: it does not begin with the bytes 7F 45 4C 46");
}

TEST(Conversion, NoSourceDoesNothing)
{
    testing::FakePlatform platform;
    // A line from before the run. If the run cleared the listing or wrote to it before looking for
    // a source, this line would be gone or have company.
    platform.Listing.Lines = {"kept"};
    const auto report = ConversionRun(ConversionMode::Join, ChosenFiles{}, platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::NoSource);
    EXPECT_EQ(platform.Listing.Lines, std::vector<std::string>{"kept"});
    EXPECT_FALSE(platform.Clip.Text);
}

TEST(Conversion, StampLineNamesTheBaseNameAndTheMoment)
{
    testing::FakePlatform platform;
    // Midnight, a one-digit day and a one-digit second show at once that the hour is written 00
    // and the others are padded: 01-Dec-2026 and 00:00:05.
    platform.Time.When = {2026, 12, 1, 0, 0, 5};
    const auto bytes = ElfWriter().Text(Text, Words(1)).Function("f", Text).Build();
    ConvertSourceBytes(bytes, ConversionMode::Join, ChosenFiles{"obj.elf", "", "lcd"}, platform.Seams());
    EXPECT_EQ(platform.Clip.Text->substr(0, platform.Clip.Text->find('\r')),
              "'  File lcd.bas  written 01-Dec-2026  00:00:05");
}

// What a run tells its text sink beside the text, each notice with how many
// bytes of the text had come before it.
class NoticeRecorder final : public TextSink {
public:
    struct Told {
        std::size_t Index;
        // The position the run states, in bytes from the start of the whole text.
        std::uint64_t At;
        // The bytes that had really arrived when the notice came. With At it shows whether the
        // notice was early enough.
        std::size_t TakenBefore;
    };
    void Take(std::string_view piece) override { Text += piece; }
    void BlockNames(std::span<const std::string_view> names) override
    {
        // Copies the names into strings, as the views are the caller's and need not outlive this
        // call.
        Names.assign(names.begin(), names.end());
        NamesTakenBefore = Text.size();
    }
    void BlockStarts(std::size_t index, std::uint64_t at) override { Starts.push_back({index, at, Text.size()}); }
    void BlockEnds(std::size_t index, std::uint64_t at) override { Ends.push_back({index, at, Text.size()}); }

    std::string Text;
    std::vector<std::string> Names;
    std::size_t NamesTakenBefore = 0;
    std::vector<Told> Starts;
    std::vector<Told> Ends;
};

// A sink may write the blocks out as they come: the names come before the
// text, each block's start before its first byte, its end before any byte
// after it, also when the blocks span the pieces of a text of megabytes.
TEST(Conversion, TellsTheSinkTheBlocksBeforeTheirBytes)
{
    // A full line is 4 blanks, 8 times 9 characters and CR LF, 78 bytes. These words fill 18750
    // lines, about 1.46 million bytes, and the check at the end of the loop fails if a larger
    // piece size makes that too little.
    constexpr int Count = 150000; // a text of more than a piece
    const auto bytes = ElfWriter()
                           .Text(Text, Words(Count))
                           .Function("first", Text)
                           .Function("second", Text + 4 * 40000)
                           .Function("third", Text + 4 * 100000)
                           .Build();
    for (const auto mode : {ConversionMode::Join, ConversionMode::Merge}) {
        testing::FakePlatform platform;
        NoticeRecorder sink;
        // The recorder takes the clipboard's place as the text sink, so it sees pieces and notices
        // in the order in which the run sends them.
        const Platform seams{platform.Listing, &sink, platform.Time};
        ConvertSourceBytes(bytes, mode, ChosenFiles{"obj.elf", "", "lcd"}, seams);
        const std::vector<std::string> names =
            mode == ConversionMode::Join ? std::vector<std::string>{"first", "second", "third"}
                                         : std::vector<std::string>{"lcd"};
        EXPECT_EQ(sink.Names, names);
        EXPECT_EQ(sink.NamesTakenBefore, 0u);
        // Both counts must be right before the loop, which reads Starts and Ends by the index of
        // the name.
        ASSERT_EQ(sink.Starts.size(), names.size());
        ASSERT_EQ(sink.Ends.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& start = sink.Starts[i];
            const auto& end = sink.Ends[i];
            EXPECT_EQ(start.Index, i);
            EXPECT_EQ(end.Index, i);
            // No byte of the block may have come yet. Equality is allowed, since a sink can still
            // switch to a new file at exactly that point.
            EXPECT_LE(start.TakenBefore, start.At) << names[i];
            EXPECT_LE(end.TakenBefore, end.At) << names[i];
            EXPECT_TRUE(sink.Text.substr(start.At).starts_with("CFunction " + names[i] + "\r\n")) << names[i];
            // The end lies after the words End CFunction and before their line ending, so the CR
            // LF belongs to what follows the block, as the next check confirms.
            EXPECT_TRUE(sink.Text.substr(0, end.At).ends_with("\r\nEnd CFunction")) << names[i];
            EXPECT_TRUE(sink.Text.substr(end.At).starts_with("\r\n")) << names[i];
        }
        EXPECT_GT(sink.Text.size(), TextPieceSize);
    }
}

} // namespace
} // namespace divevavavozo
