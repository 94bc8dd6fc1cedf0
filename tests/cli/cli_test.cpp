// The command line as a user meets it: a real process, its output, its
// messages and its exit status. Here: where the text goes, and the objects
// and streams it is read from.

#include "tests/cli/clitest.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace divevavavozo::testing::cli;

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

TEST_F(Cli, NonAsciiPathsWork)
{
    const auto source = folder / "Grüße.elf";
    std::filesystem::copy_file(Fixtures + "/crossblock.elf", source);
    const auto result = Run("-o " + Quoted(folder / "выход") + " " + Quoted(source));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(ReadFileBytes(folder / "выход").find("'  File выход.bas  written"), std::string::npos);
}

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

} // namespace
