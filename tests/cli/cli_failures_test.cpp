// The command line's refusals: bad options and objects, and a system that
// refuses the run what it needs; then its help and version.

#include "tests/cli/clitest.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace divevavavozo::testing::cli;

// One command line that must be refused. Name becomes the end of the test's name; Message is the
// whole of standard error, its last line break included, since it is compared for equality.
struct FailureCase {
    const char* Name;
    // Handed to a shell, so a case may redirect standard input, as EmptyStandardInput does.
    const char* Arguments; // {F} is the folder, {X} the fixtures
    int Status;
    std::string Message;
};

// Three cases expect this one text: neither -q nor --check may change what is said of an unlinked
// object.
const std::string NotLinked = "divevavavozo-cli: {X}/unlinked.o: error: the object is not linked (it is a relocatable "
                              "object, as gcc -c makes); link it, for example with mipsel-linux-gnu-gcc -nostdlib -static "
                              "-Wl,-q -Wl,-Ttext=0x9D000000 -Wl,-e,main -o prog.elf prog.o -lgcc\n";

// Cli brings the folder and Run, the interface brings GetParam. TestWithParam would not do in its
// place: it has a ::testing::Test of its own, beside the one under Cli.
class CliFailure : public Cli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, ExitsWithAMessageAndWritesNothing)
{
    const auto result = Run(Expand(GetParam().Arguments, folder.Path().string()));
    EXPECT_EQ(result.Status, GetParam().Status);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, Expand(GetParam().Message, folder.Path().string()));
    // Refused runs that name out.bas must not leave even an empty file; for the cases without it
    // this holds anyway.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

// Status 1 stands for an object that cannot be read or converted, 2 for a command line that cannot
// be followed. The messages of the second kind end with TryHelp, those of the first do not.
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
    // The user is changed before bash sets the limit, because processes are counted by user. exec
    // then puts the program in the shell's place, so that the limit of one is not spent on a
    // waiting shell. After -c and its script the first word is $0, the program, and the rest $@.
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The leak check at the end would need a thread too.
    const auto result = divevavavozo::testing::RunCommand(
        "ASAN_OPTIONS=detect_leaks=0 " + asUser + "bash -c 'ulimit -u 1 && exec \"$0\" \"$@\"' " + Quoted(cli) +
            " " + Quoted(object),
        folder / "stdout", folder / "stderr");
    EXPECT_EQ(result.Status, 1) << result.Err;
    // The text is matched up to the bracket only; the cause given inside it is left open.
    EXPECT_NE(result.Err.find("error: the system refused this run a thread ("), std::string::npos) << result.Err;
    // An exception nobody catches makes the C++ runtime print a line with this word.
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
    // 2147418112 bytes, 64 KiB short of 2 GiB. The sample's own bytes stay at the front, so the
    // file still begins as an ELF object and its size is what gets it refused.
    std::filesystem::resize_file(object, 0x7FFF0000);
    // ulimit -v counts in KiB: 300000 are 307200000 bytes, less than either source needs. The
    // limit holds for this shell and what it starts, not for the test.
    const std::string limited = "bash -c 'ulimit -v 300000 && exec \"$0\" \"$@\"' " + Quoted(DIVEVAVAVOZO_CLI) +
                                " -o " + Quoted(folder / "out.bas") + " ";
    const auto file = divevavavozo::testing::RunCommand(limited + Quoted(object), folder / "stdout", folder / "stderr");
    EXPECT_EQ(file.Status, 1);
    EXPECT_EQ(file.Err, "divevavavozo-cli: " + object + ": error: cannot be read: there is not enough memory to hold it\n");

    // A stream does not tell its size beforehand, so the memory runs out while it is read:
    // 400000000 zero bytes against the limit of 307200000. cat and head run outside the limit, and
    // only the reader is held to it.
    const auto stream = divevavavozo::testing::RunCommand(
        "(cat " + Fixture("sample.elf") + "; head -c 400000000 /dev/zero) | " + limited + "-", folder / "stdout",
        folder / "stderr");
    EXPECT_EQ(stream.Status, 1);
    EXPECT_EQ(stream.Err, "divevavavozo-cli: standard input: error: cannot be read: there is not enough memory to hold "
                          "it\n");
    // Both runs name out.bas, so one look at the end covers them.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

TEST_F(Cli, MalformedSourceDateEpochIsAUsageError)
{
    // The object is one that other tests convert, so only the variable can be the cause, and it
    // ends the run with 2 like a bad option.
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
    // The line break in front asks for the licence at the start of a line, below the version.
    EXPECT_NE(version.Out.find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"), std::string::npos)
        << version.Out;
}

TEST_F(Cli, ObjectOfAnotherMachineIsRefused)
{
    const std::string object = folder / "x86.elf";
    const auto bytes =
        divevavavozo::testing::ElfWriter().Text(0x08048000, {0xC3}).Function("f", 0x08048000).Machine(3).Build();
    // Built from both ends of the range, the string keeps zero bytes, at which a C string would
    // stop.
    WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));
    // The output is named, so the look for out.bas at the end can fail if something is written.
    const auto result = Run("-o " + Quoted(folder / "out.bas") + " " + Quoted(object));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "divevavavozo-cli: " + object +
                              ": error: the file is not a MIPS object (its e_machine is 3, Intel 80386); build it with "
                              "a MIPS compiler, such as mipsel-linux-gnu-gcc\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

} // namespace
