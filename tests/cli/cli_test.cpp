// The command line as a user meets it: a real process, its output, its
// messages and its exit status.

#include "shellcommand.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using divevavavozo::testing::Quoted;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::TempFolder;
using Result = divevavavozo::testing::CommandResult;

const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;
const std::string Epoch = "SOURCE_DATE_EPOCH=1425564429 "; // 05-Mar-2015 14:07:09 UTC

class Cli : public ::testing::Test {
protected:
    // `arguments` is shell text; the test builds it from its own paths only.
    // Standard output goes to `out` when given (read back only if it is a
    // file), else to a file of the folder.
    Result Run(const std::string& arguments, const std::string& environment = Epoch, std::string out = {})
    {
        if (out.empty())
            out = folder / "stdout";
        return divevavavozo::testing::RunCommand(environment + Quoted(DIVEVAVAVOZO_CLI) + " " + arguments, out,
                                                 folder / "stderr");
    }

    static std::string Fixture(const std::string& name) { return Quoted(Fixtures + "/" + name); }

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
    const auto result = Run(std::string(GetParam().Arguments) + " -n sample " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, ReadFileBytes(Fixtures + "/golden/" + GetParam().Golden));
}

INSTANTIATE_TEST_SUITE_P(Modes, CliGolden,
                         ::testing::Values(GoldenCase{"Default", "", "sample-join.bas"},
                                           GoldenCase{"Join", "-m join", "sample-join.bas"},
                                           GoldenCase{"MergeLong", "--mode=merge", "sample-merge.bas"},
                                           GoldenCase{"Merge", "-m merge", "sample-merge.bas"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, OutputFileIsNamedLikeTheFileChoice)
{
    const auto result = Run("-m merge -o " + Quoted(folder / "lcd") + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    const auto written = ReadFileBytes(folder / "lcd.bas");
    EXPECT_TRUE(written.starts_with("'  File lcd.bas  written 05-Mar-2015  14:07:09\r\n'\r\nCFunction lcd\r\n"))
        << written;
}

TEST_F(Cli, NameOptionOverridesTheOutputName)
{
    Run("-m merge -n drv -o " + Quoted(folder / "lcd.drv.bas") + " " + Fixture("sample.elf"));
    EXPECT_NE(ReadFileBytes(folder / "lcd.drv.bas").find("\r\nCFunction drv\r\n"), std::string::npos);
}

TEST_F(Cli, ListingGoesToStandardError)
{
    const auto result = Run("-l " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_TRUE(result.Err.starts_with("'  processing " + Fixtures + "/sample.elf\n'  saving to  \n \n'  Using join "
                                       "Mode\n \n'  Functions found:\n"))
        << result.Err;
    EXPECT_NE(result.Err.find("'  warning: the 8 words of .text before lcd_pos"), std::string::npos);
}

TEST_F(Cli, WarningsGoToStandardErrorWithSuccess)
{
    const auto result = Run(Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "divevavavozo-cli: warning: the 8 words of .text before lcd_pos open its block; its entry "
                          "point is at offset 00000008\n");
}

TEST_F(Cli, NonAsciiPathsWork)
{
    const auto source = folder / "Grüße.elf";
    std::filesystem::copy_file(Fixtures + "/sample.elf", source);
    const auto result = Run("-o " + Quoted(folder / "выход") + " " + Quoted(source));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(ReadFileBytes(folder / "выход.bas").find("'  File выход.bas  written"), std::string::npos);
}

struct FailureCase {
    const char* Name;
    const char* Arguments; // {F} is the folder, {X} the fixtures
    int Status;
    const char* Message;
};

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
                    "divevavavozo-cli: error: cannot read {F}/none.elf: No such file or directory\n"},
        FailureCase{"NotElf", "-o {F}/out.bas {X}/sample.c", 1,
                    "divevavavozo-cli: error: {X}/sample.c is not an ELF object: it does not begin with the bytes 7F "
                    "45 4C 46\n"},
        FailureCase{"FolderAsInput", "-o {F}/out.bas {F}", 1,
                    "divevavavozo-cli: error: cannot read {F}: it is a folder, not a file\n"},
        FailureCase{"NoInput", "", 2,
                    "divevavavozo-cli: INPUT is required\nRun 'divevavavozo-cli --help' for more information.\n"},
        FailureCase{"BadMode", "-m both {X}/sample.elf", 2,
                    "divevavavozo-cli: --mode: both not in {join,merge}\nRun 'divevavavozo-cli --help' for more "
                    "information.\n"},
        FailureCase{"UnknownOption", "--frobnicate {X}/sample.elf", 2,
                    "divevavavozo-cli: The following argument was not expected: --frobnicate\nRun "
                    "'divevavavozo-cli --help' for more information.\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Cli, UnwritableOutputFailsAndKeepsTheFolderClean)
{
    const auto result = Run("-o " + Quoted(folder / "missing/out.bas") + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("divevavavozo-cli: error: cannot write " + (folder / "missing/out.bas") +
                              ": No such file or directory\n"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Out, "");
}

TEST_F(Cli, UnwritableStandardOutputFails)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const auto result = Run(Fixture("sample.elf"), Epoch, "/dev/full");
    EXPECT_EQ(result.Status, 1);
    EXPECT_TRUE(result.Err.ends_with("divevavavozo-cli: error: cannot write the text to standard output\n"))
        << result.Err;
}

TEST_F(Cli, MalformedSourceDateEpochIsAUsageError)
{
    const auto result = Run(Fixture("sample.elf"), "SOURCE_DATE_EPOCH=yesterday ");
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(result.Err.starts_with("divevavavozo-cli: SOURCE_DATE_EPOCH must be a whole number"));
}

TEST_F(Cli, HelpAndVersionSucceed)
{
    const auto help = Run("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("-o,--output"), std::string::npos);
    const auto version = Run("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.starts_with("divevavavozo-cli ")) << version.Out;
}

} // namespace
