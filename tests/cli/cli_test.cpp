// The command line as a user meets it: a real process, its output, its
// messages and its exit status.

#include "tests/support/elfwriter.h"
#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
using divevavavozo::testing::Quoted;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::TempFolder;
using divevavavozo::testing::WriteFileBytes;
using Result = divevavavozo::testing::CommandResult;

const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;
const std::string Epoch = "SOURCE_DATE_EPOCH=1425564429 "; // 05-Mar-2015 14:07:09 UTC

class Cli : public ::testing::Test {
protected:
    // `arguments` is shell text; the test builds it from its own paths only.
    // Standard output goes to `out` when given (read back only if it is a
    // file), else to a file of the folder.
    // `pipeFrom`, shell text too, writes the program's standard input.
    Result Run(const std::string& arguments, const std::string& environment = Epoch, std::string out = {},
               const std::string& pipeFrom = {})
    {
        if (out.empty())
            out = folder / "stdout";
        return divevavavozo::testing::RunCommand((pipeFrom.empty() ? "" : pipeFrom + " | ") + environment +
                                                     Quoted(DIVEVAVAVOZO_CLI) + " " + arguments,
                                                 out, folder / "stderr");
    }

    static std::string Fixture(const std::string& name) { return Quoted(Fixtures + "/" + name); }

    // The files in the folder, standard output and error among them.
    std::size_t FileCount() const
    {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++files;
        return files;
    }

    TempFolder folder;
};

struct GoldenCase {
    const char* Name;
    const char* Arguments;
    const char* Golden;
};

class CliGolden : public Cli, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(CliGolden, StandardOutputIsTheFileText)
{
    const auto result = Run(std::string(GetParam().Arguments) + " -n sample " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/" + GetParam().Golden));
}

INSTANTIATE_TEST_SUITE_P(Modes, CliGolden,
                         ::testing::Values(GoldenCase{"Default", "", "crossblock-join.bas"},
                                           GoldenCase{"Join", "-m join", "crossblock-join.bas"},
                                           GoldenCase{"MergeLong", "--mode=merge", "crossblock-merge.bas"},
                                           GoldenCase{"Merge", "-m merge", "crossblock-merge.bas"},
                                           GoldenCase{"ModeInCapitals", "-m MERGE", "crossblock-merge.bas"},
                                           GoldenCase{"ModeInMixedCase", "--mode=Join", "crossblock-join.bas"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// -o names the file as gcc -o does: nothing is added to the name.
class CliOutputName : public Cli, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliOutputName, IsThePathGiven)
{
    const std::string name = GetParam();
    const auto result = Run("-m merge -o " + Quoted(folder / name) + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    const std::string base = name.substr(0, name.find('.'));
    EXPECT_TRUE(ReadFileBytes(folder / name)
                    .starts_with("'  File " + base + ".bas  written 05-Mar-2015  14:07:09\r\n'\r\nCFunction " + base +
                                 "\r\n"));
    EXPECT_EQ(FileCount(), 3u) << "only the file named, beside standard output and error";
}

INSTANTIATE_TEST_SUITE_P(Names, CliOutputName, ::testing::Values("lcd", "Makefile", "lcd.bas", "lcd.drv.txt"));

// The file a link points to is replaced; the link stays, and names the
// stamp line.
TEST_F(Cli, OutputThroughALinkReplacesItsTarget)
{
    WriteFileBytes(folder / "real.txt", "earlier\n");
    std::filesystem::create_symlink("real.txt", folder / "lcd.bas");
    const auto result = Run("-o " + Quoted(folder / "lcd.bas") + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "lcd.bas"));
    EXPECT_TRUE(ReadFileBytes(folder / "real.txt").starts_with("'  File lcd.bas  written"));
}

// A link to a file not made yet leads to where it is made, as `cp` and
// shells do, and the link stays; so does a link to a link.
TEST_F(Cli, OutputThroughADanglingLinkMakesItsTarget)
{
    std::filesystem::create_directory(folder / "later");
    std::filesystem::create_symlink("later/real.bas", folder / "lcd.bas");
    std::filesystem::create_symlink("lcd.bas", folder / "again.bas");
    for (const char* link : {"lcd.bas", "again.bas"}) {
        std::filesystem::remove(folder / "later/real.bas");
        const auto result = Run("-o " + Quoted(folder / link) + " " + Fixture("sample.elf"));
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link)) << link;
        EXPECT_TRUE(ReadFileBytes(folder / "later/real.bas").starts_with("'  File " + std::string(link) + "  written"))
            << link;
    }
}

TEST_F(Cli, NameOptionOverridesTheOutputName)
{
    Run("-m merge -n drv -o " + Quoted(folder / "lcd.drv.bas") + " " + Fixture("crossblock.elf"));
    EXPECT_NE(ReadFileBytes(folder / "lcd.drv.bas").find("\r\nCFunction drv\r\n"), std::string::npos);
}

TEST_F(Cli, ListingGoesToStandardError)
{
    const auto result = Run("-l " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_TRUE(result.Err.starts_with("'  processing " + Fixtures + "/crossblock.elf\n'  saving to  \n \n'  Using join "
                                       "Mode\n \n'  Functions found:\n"))
        << result.Err;
    EXPECT_NE(result.Err.find("'  note: the 8 words of .text before lcd_pos"), std::string::npos);
    EXPECT_NE(result.Err.find("'  lcd_line grew by 44 words: carries lcd_put (12 words), lcd_pos (24 words), clamp "
                              "(8 words)\n"),
              std::string::npos);
    EXPECT_TRUE(result.Err.ends_with("'  all 4 functions can run where their blocks are loaded\n"))
        << result.Err;
}

// What a Join run of frames.elf says, the object named as `source`: a
// function that reads a global variable, and its caller.
std::string Warnings(const std::string& source)
{
    const std::string at = "divevavavozo-cli: " + source + ": ";
    return at +
           "warning: lcd_frames writes frames_drawn, a variable in .bss (the word 3C039D01 at 9D000000), which does "
           "not travel with the block, and the address does not move with it; keep the value in a local variable, or pass it in from BASIC by reference\n" +
           at +
           "warning: lcd_flip cannot run where its block is loaded: it calls lcd_frames, which builds an address in "
           ".bss (a global or static variable); make lcd_frames run where it is loaded first (see its warnings)\n" +
           at + "warning: 2 of 3 functions cannot run where their blocks are loaded: lcd_frames, lcd_flip\n";
}

const std::string Warning = Warnings(Fixtures + "/frames.elf");

// What a Join run of crossblock.elf says: its blocks carry what they call,
// so only the helper that opens the first block is noted.
std::string CrossblockNote(const std::string& source)
{
    return "divevavavozo-cli: " + source +
           ": note: the 8 words of .text before lcd_pos open its block; its entry point is at offset 00000008\n";
}

TEST_F(Cli, WarningsGoToStandardErrorWithSuccess)
{
    const auto result = Run(Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, Warning);
}

// In a build of several objects, each message names its own.
TEST_F(Cli, MessagesNameTheObject)
{
    const auto object = folder / "lcd.elf";
    std::filesystem::copy_file(Fixtures + "/frames.elf", object);
    const auto result = Run(Quoted(object));
    EXPECT_EQ(result.Err, Warnings(object));
}

// The colours of GCC: the place bold, then the severity in its own colour.
TEST_F(Cli, ColoursWhenAsked)
{
    const auto always = Run("--color=always -n sample " + Fixture("crossblock.elf"));
    EXPECT_NE(always.Err.find("divevavavozo-cli: \33[01m\33[K" + Fixtures + "/crossblock.elf:\33[m\33[K "
                              "\33[01;36m\33[Knote:\33[m\33[K the 8 words"),
              std::string::npos)
        << always.Err;
    EXPECT_EQ(always.Out, ReadFileBytes(Fixtures + "/golden/crossblock-join.bas")) << "the text has no colours";
    EXPECT_NE(Run("--color=always " + Fixture("frames.elf")).Err.find("\33[01;35m\33[Kwarning:\33[m\33[K lcd_frames "
                                                                      "writes"),
              std::string::npos);
    // Standard error is a file here: no colour unless asked.
    EXPECT_EQ(Run(Fixture("frames.elf")).Err, Warning);
    EXPECT_EQ(Run("--color=never " + Fixture("frames.elf")).Err, Warning);
}

// On a terminal: colour, unless NO_COLOR says otherwise or the terminal is dumb.
TEST_F(Cli, ColoursOnATerminalUnlessNoColorIsSet)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) here to give the program a terminal";
    const auto run = [&](const std::string& environment, const std::string& options) {
        const std::string inner = environment + Quoted(DIVEVAVAVOZO_CLI) + " " + options + " -o " +
                                  Quoted(folder / "out.bas") + " " + Fixture("frames.elf");
        return divevavavozo::testing::RunCommand("TERM=xterm script -qec " + Quoted(inner) + " /dev/null",
                                                 folder / "terminal", folder / "stderr")
            .Out;
    };
    EXPECT_NE(run("", "").find("\33[01;35m\33[Kwarning:"), std::string::npos);
    EXPECT_EQ(run("NO_COLOR=1 ", "").find("\33["), std::string::npos);
    EXPECT_EQ(run("TERM=dumb ", "").find("\33["), std::string::npos);
    EXPECT_EQ(run("", "--color=never").find("\33["), std::string::npos);
    EXPECT_NE(run("NO_COLOR=1 ", "--color=always").find("\33[01;35m"), std::string::npos);
}

// For editors and CI: one JSON array of the diagnostics, with their parts.
TEST_F(Cli, DiagnosticsAsJson)
{
    const auto result = Run("--diagnostics-format=json " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    ASSERT_TRUE(result.Err.ends_with("]\n")) << result.Err;
    const auto diagnostics = nlohmann::json::parse(result.Err);
    ASSERT_EQ(diagnostics.size(), 3u) << result.Err;
    const auto& address = diagnostics[0];
    EXPECT_EQ(address["level"], "warning");
    EXPECT_EQ(address["kind"], "section-address");
    EXPECT_EQ(address["file"], Fixtures + "/frames.elf");
    EXPECT_EQ(address["function"], "lcd_frames");
    EXPECT_EQ(address["address"], "9D000000");
    EXPECT_EQ(address["word"], "3C039D01");
    EXPECT_EQ(address["message"], "lcd_frames writes frames_drawn, a variable in .bss (the word 3C039D01 at "
                                  "9D000000), which does not travel with the block, and the address does not move "
                                  "with it");
    EXPECT_EQ(address["fix"], "keep the value in a local variable, or pass it in from BASIC by reference");
    EXPECT_TRUE(address["line"].is_null());
    EXPECT_EQ(diagnostics[1]["kind"], "cannot-run");
    EXPECT_EQ(diagnostics[1]["function"], "lcd_flip");
    EXPECT_EQ(diagnostics[2]["kind"], "summary");
    EXPECT_EQ(diagnostics[2]["functions"], (nlohmann::json{"lcd_frames", "lcd_flip"}));
    const auto note = nlohmann::json::parse(Run("--diagnostics-format=json " + Fixture("crossblock.elf")).Err);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0]["level"], "note");
    EXPECT_EQ(note[0]["kind"], "helper-opens");
    const auto clean = Run("--diagnostics-format=json -m merge " + Fixture("crossblock.elf"));
    EXPECT_EQ(clean.Err, "[]\n");
}

// An object of `functions` functions that each build an address where .text
// lies: a warning each.
std::string ObjectOfAWarningAFunction(const std::filesystem::path& object, std::size_t functions)
{
    constexpr std::uint32_t Text = 0x9D000000;
    divevavavozo::testing::ElfWriter writer;
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < functions; ++i) {
        words.insert(words.end(), {0x3C029D00, 0x03E00008, 0, 0});
        writer.Function("f" + std::to_string(i), Text + static_cast<std::uint32_t>(16 * i));
    }
    const auto bytes = writer.Text(Text, words).Build();
    WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));
    return object.string();
}

// Written as they come, in pieces once they are many: still one array, one
// element for each line the text gives, and after the listing, whole, when
// that shares standard error with it.
TEST_F(Cli, ManyDiagnosticsAsOneJsonArray)
{
    // Far more warnings than one piece of JSON.
    constexpr std::size_t Functions = 2000;
    const std::string object = ObjectOfAWarningAFunction(folder / "many.elf", Functions);
    const std::string output = " -o " + Quoted(folder / "many.bas") + " ";

    const auto text = Run(output + Quoted(object));
    const auto lines = static_cast<std::size_t>(std::count(text.Err.begin(), text.Err.end(), '\n'));
    ASSERT_GT(lines, Functions);
    const auto json = Run("--diagnostics-format=json" + output + Quoted(object));
    ASSERT_GT(json.Err.size(), std::size_t{1} << 17);
    const auto diagnostics = nlohmann::json::parse(json.Err);
    ASSERT_EQ(diagnostics.size(), lines);
    EXPECT_NE(text.Err.find(diagnostics[Functions / 2]["message"].get<std::string>()), std::string::npos);
    EXPECT_EQ(diagnostics.back()["kind"], "summary");

    const auto listed = Run("-l --diagnostics-format=json" + output + Quoted(object));
    ASSERT_GT(listed.Err.size(), json.Err.size());
    EXPECT_TRUE(listed.Err.ends_with("\n" + json.Err)) << "the listing broke into the JSON array";
}

// The warnings come after the whole text where it goes to standard output,
// which standard error may share, and the same beside a file, where those of
// a large text are told while it is written.
class CliWarningsBesideTheText : public Cli, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CliWarningsBesideTheText, FollowItOnOneStreamAndComeAlikeBesideAFile)
{
    const std::size_t functions = GetParam();
    const std::string object = ObjectOfAWarningAFunction(folder / "many.elf", functions);
    const auto toFile = Run("-o " + Quoted(folder / "many.bas") + " " + Quoted(object));
    ASSERT_EQ(toFile.Status, 0) << toFile.Err;
    ASSERT_GT(static_cast<std::size_t>(std::count(toFile.Err.begin(), toFile.Err.end(), '\n')), functions);
    const auto oneStream = divevavavozo::testing::RunCommand(
        "(" + Epoch + Quoted(DIVEVAVAVOZO_CLI) + " -n many " + Quoted(object) + " 2>&1)", folder / "both",
        folder / "stderr");
    ASSERT_EQ(oneStream.Status, 0) << oneStream.Err;
    EXPECT_TRUE(oneStream.Out == ReadFileBytes(folder / "many.bas") + toFile.Err)
        << "the warnings broke into the text, or came otherwise than beside the file";
}

// A text of one piece; one of several, whose warnings are many.
INSTANTIATE_TEST_SUITE_P(Sizes, CliWarningsBesideTheText, ::testing::Values(std::size_t{20}, std::size_t{20000}));

// A refusal is a diagnostic like the rest: its kind, and the object as its
// file rather than in its message.
TEST_F(Cli, RefusalsAsJsonNameTheirKindAndFile)
{
    const std::string damaged = folder / "damaged.elf";
    WriteFileBytes(damaged, ReadFileBytes(Fixtures + "/frames.elf").substr(0, 100));
    const auto refused = Run("--diagnostics-format=json " + Quoted(damaged));
    EXPECT_EQ(refused.Status, 1);
    const auto damage = nlohmann::json::parse(refused.Err);
    ASSERT_EQ(damage.size(), 1u) << refused.Err;
    EXPECT_EQ(damage[0]["level"], "error");
    EXPECT_EQ(damage[0]["kind"], "damaged");
    EXPECT_EQ(damage[0]["file"], damaged);
    EXPECT_EQ(damage[0]["message"], "the object is damaged: its section header table lies outside the file (offset "
                                    "0x398, size 0x190, in a file of 0x64 bytes)");
    const auto text = Run(Quoted(damaged));
    EXPECT_EQ(text.Err, "divevavavozo-cli: " + damaged +
                            ": error: the object is damaged: its section header table lies outside the file (offset "
                            "0x398, size 0x190, in a file of 0x64 bytes)\n");

    const auto unlinked = nlohmann::json::parse(Run("--diagnostics-format=json " + Fixture("unlinked.o")).Err);
    ASSERT_EQ(unlinked.size(), 1u);
    EXPECT_EQ(unlinked[0]["kind"], "not-linked");
    EXPECT_EQ(unlinked[0]["file"], Fixtures + "/unlinked.o");
    EXPECT_EQ(unlinked[0]["fix"], "link it, for example with mipsel-linux-gnu-gcc -nostdlib -static -Wl,-q "
                                  "-Wl,-Ttext=0x9D000000 -Wl,-e,main -o prog.elf prog.o -lgcc");
    const auto missing = nlohmann::json::parse(Run("--diagnostics-format=json " + Quoted(folder / "none.elf")).Err);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]["kind"], "cannot-read");
    EXPECT_EQ(missing[0]["file"], folder / "none.elf");
}

TEST_F(Cli, FatalWarningsWriteNothing)
{
    const std::string output = folder / "out.bas";
    for (const std::string& destination : {"-o " + Quoted(output) + " ", std::string()}) {
        const auto result = Run("--fatal-warnings " + destination + Fixture("frames.elf"));
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, Warning + "divevavavozo-cli: " + Fixtures + "/frames.elf: error: warnings are errors "
                                        "in this run, so nothing was written\n");
        EXPECT_EQ(result.Out, "");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(Cli, FatalWarningsLetARunWithoutWarningsThrough)
{
    const auto result = Run("--fatal-warnings -m merge -n sample " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/crossblock-merge.bas"));
}

TEST_F(Cli, NonAsciiPathsWork)
{
    const auto source = folder / "Grüße.elf";
    std::filesystem::copy_file(Fixtures + "/crossblock.elf", source);
    const auto result = Run("-o " + Quoted(folder / "выход") + " " + Quoted(source));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(ReadFileBytes(folder / "выход").find("'  File выход.bas  written"), std::string::npos);
}

struct FailureCase {
    const char* Name;
    const char* Arguments; // {F} is the folder, {X} the fixtures
    int Status;
    std::string Message;
};

const std::string TryHelp = "Try 'divevavavozo-cli --help' for more information.\n";
const std::string NotLinked = "divevavavozo-cli: {X}/unlinked.o: error: the object is not linked (it is a relocatable "
                              "object, as gcc -c makes); link it, for example with mipsel-linux-gnu-gcc -nostdlib -static "
                              "-Wl,-q -Wl,-Ttext=0x9D000000 -Wl,-e,main -o prog.elf prog.o -lgcc\n";

class CliFailure : public Cli, public ::testing::WithParamInterface<FailureCase> {};

std::string Expand(std::string text, const std::string& folder)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{F}", folder}, {"{X}", Fixtures}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

TEST_P(CliFailure, ExitsWithAMessageAndWritesNothing)
{
    const auto result = Run(Expand(GetParam().Arguments, folder.Path().string()));
    EXPECT_EQ(result.Status, GetParam().Status);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, Expand(GetParam().Message, folder.Path().string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailure,
    ::testing::Values(
        FailureCase{"MissingInput", "-o {F}/out.bas {F}/none.elf", 1,
                    "divevavavozo-cli: {F}/none.elf: error: cannot be read: No such file or directory\n"},
        FailureCase{"NotElf", "-o {F}/out.bas {X}/sample.c", 1,
                    "divevavavozo-cli: {X}/sample.c: error: the file is not an ELF object: it does not begin with the "
                    "bytes 7F 45 4C 46\n"},
        FailureCase{"FolderAsInput", "-o {F}/out.bas {F}", 1,
                    "divevavavozo-cli: {F}: error: cannot be read: it is a folder, not a file\n"},
        FailureCase{"EmptyStandardInput", "-o {F}/out.bas - </dev/null", 1,
                    "divevavavozo-cli: standard input: error: cannot be read: it is empty\n"},
        FailureCase{"StandardInputNotElf", "-o {F}/out.bas - <{X}/sample.c", 1,
                    "divevavavozo-cli: standard input: error: the file is not an ELF object: it does not begin with "
                    "the bytes 7F 45 4C 46\n"},
        FailureCase{"Unlinked", "-o {F}/out.bas {X}/unlinked.o", 1,
                    NotLinked},
        FailureCase{"ErrorsEvenWhenQuiet", "-q -o {F}/out.bas {X}/unlinked.o", 1,
                    NotLinked},
        FailureCase{"CheckOfAnUnlinkedObject", "--check {X}/unlinked.o", 1,
                    NotLinked},
        FailureCase{"NoInput", "", 2,
                    "divevavavozo-cli: error: no INPUT: name the linked ELF object to convert, or - for standard "
                    "input\n" + TryHelp},
        FailureCase{"BadMode", "-m both {X}/crossblock.elf", 2,
                    "divevavavozo-cli: error: --mode is join or merge, not 'both'\n" + TryHelp},
        FailureCase{"UnknownOption", "--frobnicate {X}/crossblock.elf", 2,
                    "divevavavozo-cli: error: unrecognized option '--frobnicate'\n" + TryHelp},
        FailureCase{"SecondInput", "{X}/crossblock.elf {X}/calls.elf", 2,
                    "divevavavozo-cli: error: one INPUT only: '{X}/calls.elf' is one too many\n" + TryHelp},
        FailureCase{"OptionWithoutItsValue", "{X}/crossblock.elf -o", 2,
                    "divevavavozo-cli: error: --output needs a FILE\n" + TryHelp},
        FailureCase{"QuietWithListing", "-q -l {X}/crossblock.elf", 2,
                    "divevavavozo-cli: error: --listing and --quiet cannot be used together\n" + TryHelp},
        FailureCase{"CheckWithOutput", "--check -o {F}/out.bas {X}/crossblock.elf", 2,
                    "divevavavozo-cli: error: --output and --check cannot be used together\n" + TryHelp},
        FailureCase{"ListWithOutput", "--list-functions -o {F}/out.bas {X}/crossblock.elf", 2,
                    "divevavavozo-cli: error: --output and --list-functions cannot be used together\n" + TryHelp}),
    [](const auto& info) { return std::string(info.param.Name); });

// "-" as the input reads the object from standard input, "-o -" writes the
// text to standard output.
struct StreamCase {
    const char* Name;
    const char* PipeFrom;  // {X} is the fixtures; empty: none
    const char* Arguments; // the same
};

class CliStreams : public Cli, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(CliStreams, GiveTheTextOfTheFile)
{
    const auto result =
        Run(Expand(GetParam().Arguments, folder.Path().string()) + " -n sample", Epoch, {},
            Expand(GetParam().PipeFrom, folder.Path().string()));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/crossblock-join.bas"));
    const std::string arguments = GetParam().Arguments;
    const bool fromStandardInput = arguments == "-" || arguments.starts_with("- ") || arguments.ends_with(" -");
    EXPECT_EQ(result.Err, CrossblockNote(fromStandardInput ? "standard input" : Fixtures + "/crossblock.elf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStreams,
    ::testing::Values(StreamCase{"InputRedirectedFromAFile", "", "- <{X}/crossblock.elf"},
                      StreamCase{"InputFromAPipe", "cat {X}/crossblock.elf", "-"},
                      // 23 pieces of 64 bytes, each after a pause, so that the reads come short.
                      StreamCase{"InputFromAPipeInSmallPieces",
                                 "for piece in $(seq 0 22); do dd if={X}/crossblock.elf bs=64 skip=$piece count=1 "
                                 "status=none; sleep 0.01; done",
                                 "-"},
                      StreamCase{"OutputToStandardOutput", "", "-o - {X}/crossblock.elf"},
                      StreamCase{"BothStreams", "cat {X}/crossblock.elf", "-o - -"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, StandardInputRedirectedFromTheDestinationIsKept)
{
    const std::string object = folder / "obj.elf";
    std::filesystem::copy_file(Fixtures + "/crossblock.elf", object);
    const std::string before = ReadFileBytes(object);
    const auto result = Run("-m merge -o " + Quoted(object) + " - <" + Quoted(object));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "divevavavozo-cli: " + object +
                              ": error: the destination is the source file itself; it was kept and nothing was written\n");
    EXPECT_TRUE(ReadFileBytes(object) == before) << "the object was replaced by its own text";
}

// What does not begin as an ELF object does is refused from its first
// bytes: the rest of the stream is not read, so the tool before it in the
// pipe is cut short instead of its gigabytes being held.
TEST_F(Cli, StandardInputThatIsNoObjectIsRefusedAtItsStart)
{
    const std::string status = folder / "producer";
    const auto result = divevavavozo::testing::RunCommand(
        "bash -c 'head -c 100000000 /dev/zero | \"$0\" -; echo \"${PIPESTATUS[0]}\" >" + Quoted(status) + "' " +
            Quoted(DIVEVAVAVOZO_CLI),
        folder / "stdout", folder / "stderr");
    EXPECT_NE(result.Err.find("standard input: error: the file is not an ELF object: it does not begin with the "
                              "bytes 7F 45 4C 46"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(ReadFileBytes(status), "141\n") << "the producer ends on SIGPIPE, not read to its end";
}

TEST_F(Cli, ListingNamesStandardInput)
{
    const auto result = Run("-l -n sample -o " + Quoted(folder / "out.bas") + " - <" + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(result.Err.starts_with("'  processing standard input\n'  saving to  " + (folder / "out.bas") + "\n"))
        << result.Err;
    EXPECT_EQ(ReadFileBytes(folder / "out.bas"), ReadFileBytes(Fixtures + "/golden/crossblock-join.bas"));
}

TEST_F(Cli, UnwritableOutputFailsAndKeepsTheFolderClean)
{
    const auto result = Run("-o " + Quoted(folder / "missing/out.bas") + " " + Fixture("crossblock.elf"));
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("divevavavozo-cli: " + (folder / "missing/out.bas") +
                              ": error: cannot be written: No such file or directory\n"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Out, "");
}

TEST_F(Cli, UnwritableStandardOutputFails)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const auto result = Run(Fixture("crossblock.elf"), Epoch, "/dev/full");
    EXPECT_EQ(result.Status, 1);
    EXPECT_TRUE(result.Err.ends_with(
        "divevavavozo-cli: standard output: error: cannot be written: No space left on device\n"))
        << result.Err;
}

// A process that may start no thread, not even the one that takes the
// signals, ends with the cause and status 1 instead of an abort. Root may
// start threads beyond any limit, so it runs as another user there, on
// copies that user can reach.
TEST_F(Cli, NoThreadForTheRunIsAClearError)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer starts a thread of its own before the program does";
#endif
    const std::string cli = folder / "cli";
    const std::string object = folder / "sample.elf";
    std::filesystem::copy_file(DIVEVAVAVOZO_CLI, cli);
    std::filesystem::copy_file(Fixtures + "/sample.elf", object);
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The leak check at the end would need a thread too.
    const auto result = divevavavozo::testing::RunCommand(
        "ASAN_OPTIONS=detect_leaks=0 " + asUser + "bash -c 'ulimit -u 1 && exec \"$0\" \"$@\"' " + Quoted(cli) +
            " " + Quoted(object),
        folder / "stdout", folder / "stderr");
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_NE(result.Err.find("error: the system refused this run a thread ("), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("terminate"), std::string::npos) << result.Err;
}

// An object larger than the memory the process may take is refused with
// that cause, and nothing is written: a file (sparse, so that it costs no
// disk) and a stream.
TEST_F(Cli, ASourceBeyondTheMemoryIsAClearError)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    const std::string object = folder / "large.elf";
    std::filesystem::copy_file(Fixtures + "/sample.elf", object);
    std::filesystem::resize_file(object, 0x7FFF0000);
    const std::string limited = "bash -c 'ulimit -v 300000 && exec \"$0\" \"$@\"' " + Quoted(DIVEVAVAVOZO_CLI) +
                                " -o " + Quoted(folder / "out.bas") + " ";
    const auto file = divevavavozo::testing::RunCommand(limited + Quoted(object), folder / "stdout", folder / "stderr");
    EXPECT_EQ(file.Status, 1);
    EXPECT_EQ(file.Err, "divevavavozo-cli: " + object + ": error: cannot be read: there is not enough memory to hold it\n");

    const auto stream = divevavavozo::testing::RunCommand(
        "(cat " + Fixture("sample.elf") + "; head -c 400000000 /dev/zero) | " + limited + "-", folder / "stdout",
        folder / "stderr");
    EXPECT_EQ(stream.Status, 1);
    EXPECT_EQ(stream.Err, "divevavavozo-cli: standard input: error: cannot be read: there is not enough memory to hold "
                          "it\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

// A text beyond the size a file may have fails with the cause and keeps the
// earlier file whole, with nothing left beside it.
TEST_F(Cli, AWriteBeyondTheFileSizeLimitKeepsTheEarlierFile)
{
    const std::string object = folder / "large.elf";
    const auto bytes = divevavavozo::testing::ElfWriter()
                           .Text(0x9D000000, std::vector<std::uint32_t>(20000, 0x27BD0000))
                           .Function("f", 0x9D000000)
                           .Build();
    WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));
    const std::string output = folder / "out.bas";
    WriteFileBytes(output, "earlier");
    const auto result = Run("-o " + Quoted(output) + " " + Quoted(object), "trap '' XFSZ; ulimit -f 40; ");
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "divevavavozo-cli: " + output + ": error: cannot be written: File too large\n");
    EXPECT_EQ(ReadFileBytes(output), "earlier");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 4u) << "the object, the program, standard output and error, and no temporary file";
}

TEST_F(Cli, MalformedSourceDateEpochIsAUsageError)
{
    const auto result = Run(Fixture("crossblock.elf"), "SOURCE_DATE_EPOCH=yesterday ");
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(result.Err.starts_with("divevavavozo-cli: error: SOURCE_DATE_EPOCH must be a whole number"));
}

TEST_F(Cli, HelpFitsEightyColumns)
{
    const auto help = Run("--help");
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"-m,--mode MODE", "-o,--output FILE", "-q,--quiet", "--check", "--list-functions"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    std::istringstream lines(help.Out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(Cli, VersionGivesTheLicence)
{
    const auto version = Run("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.starts_with("divevavavozo-cli ")) << version.Out;
    EXPECT_NE(version.Out.find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"), std::string::npos)
        << version.Out;
}

// A destination that is not a regular file is written in place and keeps
// its kind: no rename puts a regular file in its place. A reader holds the
// FIFO open, so that a program that writes into it does not wait, and reads
// the text from it.
struct SpecialFileCase {
    const char* Name;
    bool (*Make)(const std::string& path); // false when this machine cannot make one
    bool (*IsStill)(const std::filesystem::path& path);
};

class CliSpecialDestination : public Cli, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(CliSpecialDestination, KeepsItsKind)
{
    const std::string destination = folder / "dest";
    if (!GetParam().Make(destination))
        GTEST_SKIP() << "cannot make one here";
    const int reader = ::open(destination.c_str(), O_RDONLY | O_NONBLOCK);
    const auto result = Run("-o " + Quoted(destination) + " " + Fixture("sample.elf"));
    std::string read(1 << 16, '\0');
    const auto got = reader >= 0 ? ::read(reader, read.data(), read.size()) : -1;
    if (reader >= 0)
        ::close(reader);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(GetParam().IsStill(destination)) << result.Err;
    if (std::filesystem::is_fifo(destination)) {
        EXPECT_TRUE(got > 0 && read.substr(0, static_cast<std::size_t>(got)).ends_with("End CFunction\r\n"))
            << "the text went through the FIFO";
    }
    EXPECT_EQ(FileCount(), 3u) << "no other file is left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliSpecialDestination,
    ::testing::Values(SpecialFileCase{"Fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
                                      [](const std::filesystem::path& path) { return std::filesystem::is_fifo(path); }},
                      // The device of /dev/null, made in the test's folder (root only).
                      SpecialFileCase{"CharacterDevice",
                                      [](const std::string& path) {
                                          return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                                      },
                                      [](const std::filesystem::path& path) {
                                          return std::filesystem::is_character_file(path);
                                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, ObjectOfAnotherMachineIsRefused)
{
    const std::string object = folder / "x86.elf";
    const auto bytes =
        divevavavozo::testing::ElfWriter().Text(0x08048000, {0xC3}).Function("f", 0x08048000).Machine(3).Build();
    WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));
    const auto result = Run("-o " + Quoted(folder / "out.bas") + " " + Quoted(object));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "divevavavozo-cli: " + object +
                              ": error: the file is not a MIPS object (its e_machine is 3, Intel 80386); build it with "
                              "a MIPS compiler, such as mipsel-linux-gnu-gcc\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

TEST_F(Cli, QuietShowsNoWarnings)
{
    const auto result = Run("-q -n sample " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, Run("-n sample " + Fixture("frames.elf")).Out);
}

// --check and --list-functions convert, report and write no file; the
// sample's functions all run where their blocks are loaded.
struct ReportCase {
    const char* Name;
    const char* Arguments;
};

class CliReport : public Cli, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CliReport, WritesNoFile)
{
    const auto result = Run(std::string(GetParam().Arguments) + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    std::istringstream lines(result.Out);
    // The static helper cell, in lcd_line's block, has a verdict too, which
    // says whose block carries it; then a line for each block.
    const std::regex verdict("[0-9A-F]{8} [0-9]+ (lcd_(pos|put|line) runs|cell runs \\(in the block lcd_line\\))|"
                             "block (lcd_(pos|put|line)|sample) [0-9]+ words");
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, verdict)) << line;
    if (std::string(GetParam().Arguments).find("--list-functions") == std::string::npos) {
        EXPECT_EQ(result.Out, "");
    }
    EXPECT_EQ(FileCount(), 2u) << "only standard output and error";
}

INSTANTIATE_TEST_SUITE_P(Options, CliReport,
                         ::testing::Values(ReportCase{"Check", "--check"}, ReportCase{"CheckMerge", "--check -m merge"},
                                           ReportCase{"ListFunctions", "--list-functions"},
                                           ReportCase{"ListAndCheck", "--list-functions --check"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, CheckFailsOnFatalWarnings)
{
    const auto result = Run("--check --fatal-warnings " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(result.Err.ends_with("divevavavozo-cli: " + Fixtures + "/frames.elf: error: warnings are errors "
                                     "in this run, so nothing was written\n"))
        << result.Err;
}

// --update: the blocks go into a BASIC program that keeps everything else.

// The block of a sample's Join text, its line ends made `lineEnd`, the last
// one left out.
std::string SampleBlock(const std::string& name, const std::string& lineEnd,
                        const std::string& sample = "crossblock")
{
    const auto golden = ReadFileBytes(Fixtures + "/golden/" + sample + "-join.bas");
    const auto start = golden.find("CFunction " + name + "\r\n");
    const std::string last = "End CFunction";
    std::string block = golden.substr(start, golden.find(last, start) + last.size() - start);
    for (auto at = block.find("\r\n"); at != std::string::npos; at = block.find("\r\n", at + lineEnd.size()))
        block.replace(at, 2, lineEnd);
    return block;
}

class CliUpdate : public Cli {
protected:
    Result Update(const std::string& options = "")
    {
        return Run(options + " --update " + Quoted(program) + " " + Fixture("crossblock.elf"));
    }

    std::string program = folder / "prog.bas";
};

TEST_F(CliUpdate, ReplacesAddsAndLeavesTheRestOfTheProgram)
{
    const std::string other = "CFunction other\n    00000000\n    00000001 \nEnd CFunction";
    WriteFileBytes(program, "10 PRINT \"hi\"\n  cfunction LCD_put\n    00000000\n    DEADBEEF \nEND CFUNCTION\n' "
                            "rest\n" +
                                other);
    const auto result = Update();
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(ReadFileBytes(program), "10 PRINT \"hi\"\n" + SampleBlock("lcd_put", "\n") + "\n' rest\n" + other +
                                          "\n'\n" + SampleBlock("lcd_pos", "\n") + "\n'\n" +
                                          SampleBlock("lcd_line", "\n"));
    // The block left as it was is named only with -v.
    EXPECT_EQ(result.Err, CrossblockNote(Fixtures + "/crossblock.elf") + "divevavavozo-cli: " + program +
                              ": replaced LCD_put by lcd_put\n" + "divevavavozo-cli: " + program + ": added lcd_pos\n" +
                              "divevavavozo-cli: " + program + ": added lcd_line\n" + "divevavavozo-cli: updated " +
                              program + "\n");
}

// The blocks of all sources in one replacement: each in place of its old
// block (with the comment of its end line), whatever the order there, the
// others at the end in the sources' order.
TEST_F(CliUpdate, SeveralSourcesReplaceInAnyOrderAndAddAtTheEnd)
{
    WriteFileBytes(program, "10 PRINT 1\ncfunction STEP\n    0\nEnd CFunction\n20 GOTO 10\nCFunction lcd_line\n    "
                            "00000000\nEnd CFunction ' old\n30 END");
    const auto result = Run("--update " + Quoted(program) + " " + Fixture("crossblock.elf") + " " + Fixture("calls.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadFileBytes(program), "10 PRINT 1\n" + SampleBlock("step", "\n", "calls") + "\n20 GOTO 10\n" +
                                          SampleBlock("lcd_line", "\n") + "\n30 END\n'\n" +
                                          SampleBlock("lcd_pos", "\n") + "\n'\n" + SampleBlock("lcd_put", "\n") +
                                          "\n'\n" + SampleBlock("twice", "\n", "calls") + "\n'\n" +
                                          SampleBlock("checksum", "\n", "calls"));
    const std::string at = "divevavavozo-cli: " + program + ": ";
    EXPECT_TRUE(result.Err.ends_with(at + "replaced STEP by step\n" + at + "replaced lcd_line\n" + at +
                                     "added lcd_pos\n" + at + "added lcd_put\n" + at + "added twice\n" + at +
                                     "added checksum\n" + "divevavavozo-cli: updated " + program + "\n"))
        << result.Err;
}

TEST_F(CliUpdate, SecondRunWithTheSameObjectLeavesTheFileUntouched)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    ASSERT_EQ(Update().Status, 0);
    const auto once = ReadFileBytes(program);
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(program, earlier);

    const auto again = Update();
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(ReadFileBytes(program), once);
    EXPECT_EQ(std::filesystem::last_write_time(program), earlier);
    EXPECT_TRUE(again.Err.ends_with("divevavavozo-cli: " + program +
                                    ": lcd_line is already up to date\ndivevavavozo-cli: nothing in " + program +
                                    " changes; it was left untouched\n"))
        << again.Err;
}

TEST_F(CliUpdate, MergedBlockIsNamedAfterTheProgramOrTheNameOption)
{
    WriteFileBytes(program, "CFunction prog\r\n    00000000\r\nEnd CFunction\r\n");
    const auto merged = Update("-m merge");
    EXPECT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_NE(merged.Err.find("divevavavozo-cli: " + program + ": replaced prog\n"), std::string::npos) << merged.Err;
    const auto named = Update("-v -m merge -n drv");
    EXPECT_NE(named.Err.find("divevavavozo-cli: " + program + ": left prog (line 1) as it was\ndivevavavozo-cli: " +
                             program + ": added drv\n"),
              std::string::npos)
        << named.Err;
    EXPECT_EQ(ReadFileBytes(program).find("'  File"), std::string::npos) << "no stamp line is added";
}

TEST_F(CliUpdate, QuietSaysNothingOnSuccess)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    const auto result = Update("-q");
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_NE(ReadFileBytes(program).find("CFunction lcd_put"), std::string::npos);
}

TEST_F(CliUpdate, ListingTellsWhatWasDone)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    const auto result = Update("-l");
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Err.find("'  processing " + Fixtures + "/crossblock.elf\n'  updating   " + program + "\n"),
              std::string::npos)
        << result.Err;
    EXPECT_NE(result.Err.find("'  added lcd_pos\n'  added lcd_put\n'  added lcd_line\n'  updated " + program + "\n"),
              std::string::npos)
        << result.Err;
    // Only what happened: no destination of the run's own, no stamp line.
    EXPECT_EQ(result.Err.find("saving to"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("'  File"), std::string::npos) << result.Err;
}

struct UpdateFailureCase {
    std::string Name;
    std::optional<std::string> Program; // nothing: there is none
    std::string Arguments;              // {F} is the folder, {X} the fixtures
    int Status;
    std::string Message;
};

class CliUpdateFailure : public Cli, public ::testing::WithParamInterface<UpdateFailureCase> {};

TEST_P(CliUpdateFailure, ExitsWithAMessageAndKeepsTheProgram)
{
    const auto& failure = GetParam();
    const auto program = folder / "prog.bas";
    if (failure.Program)
        WriteFileBytes(program, *failure.Program);
    std::filesystem::copy_file(Fixtures + "/crossblock.elf", folder / "obj.elf");

    const auto result = Run(Expand(failure.Arguments, folder.Path().string()));
    EXPECT_EQ(result.Status, failure.Status);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, Expand(failure.Message, folder.Path().string()));
    if (failure.Program) {
        EXPECT_EQ(ReadFileBytes(program), *failure.Program);
    }
    EXPECT_EQ(ReadFileBytes(folder / "obj.elf"), ReadFileBytes(Fixtures + "/crossblock.elf"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, (failure.Program ? 1u : 0u) + 3u) << "no temporary or other file is left";
}

const std::string ObjectWarnings = CrossblockNote("{F}/obj.elf");

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUpdateFailure,
    ::testing::Values(
        UpdateFailureCase{"MissingProgram", std::nullopt, "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}/prog.bas: error: cannot be read: No such file or "
                                           "directory\n"},
        UpdateFailureCase{"NulBytes", "10 PRINT 1\n20 \0\n"s, "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "{F}/prog.bas:2: error: a NUL byte, which no BASIC text holds; nothing "
                                           "was written\n"},
        UpdateFailureCase{"HeaderWithoutEnd", "CFunction lcd_put\n    00000000\n", "--update {F}/prog.bas {F}/obj.elf",
                          1,
                          ObjectWarnings + "{F}/prog.bas:1: error: CFunction lcd_put has no End CFunction before the "
                                           "end of the text; nothing was written\n"},
        UpdateFailureCase{"TwoBlocksOfANewName", "CFunction lcd_put\nEnd CFunction\nCFunction LCD_PUT\nEnd CFunction\n",
                          "--update {F}/prog.bas {F}/obj.elf", 1,
                          ObjectWarnings + "{F}/prog.bas:3: error: a second block named LCD_PUT (the first is on line "
                                           "1); it is unclear which one lcd_put replaces; nothing was written\n"},
        UpdateFailureCase{"SourceAsProgram", std::nullopt, "--update {F}/obj.elf {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}/obj.elf: error: the program is the source object "
                                           "itself; it was kept and nothing was written\n"},
        // A folder, and a device, which the update cannot replace.
        UpdateFailureCase{"ProgramIsAFolder", std::nullopt, "--update {F} {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: {F}: error: cannot be read: it is not a regular file\n"},
        UpdateFailureCase{"ProgramIsADevice", std::nullopt, "--update /dev/null {F}/obj.elf", 1,
                          ObjectWarnings + "divevavavozo-cli: /dev/null: error: cannot be updated: it is not a regular "
                                           "file; nothing was written\n"},
        UpdateFailureCase{"SourceNotConverted", "10 PRINT 1\n", "--update {F}/prog.bas {X}/sample.c", 1,
                          "divevavavozo-cli: {X}/sample.c: error: the file is not an ELF object: it does not begin "
                          "with the bytes 7F 45 4C 46\n"},
        UpdateFailureCase{"SecondSourceNotConverted", "10 PRINT 1\n", "--update {F}/prog.bas {F}/obj.elf {X}/sample.c",
                          1,
                          ObjectWarnings + "divevavavozo-cli: {X}/sample.c: error: the file is not an ELF object: it "
                                           "does not begin with the bytes 7F 45 4C 46\n"},
        UpdateFailureCase{"TwoSourcesMakeOneName", "10 PRINT 1\n", "--update {F}/prog.bas {F}/obj.elf {F}/obj.elf", 1,
                          ObjectWarnings + ObjectWarnings +
                              "divevavavozo-cli: {F}/prog.bas: error: cannot be updated: the conversion makes two "
                              "blocks named lcd_pos, which the program cannot tell apart; nothing was written\n"},
        UpdateFailureCase{"WithOutputOption", "10 PRINT 1\n", "-o {F}/out.bas --update {F}/prog.bas {F}/obj.elf", 2,
                          "divevavavozo-cli: error: --output and --update cannot be used together\n" + TryHelp}),
    [](const auto& info) { return info.param.Name; });

} // namespace
