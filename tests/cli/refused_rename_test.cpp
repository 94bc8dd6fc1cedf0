// The command line where the system refuses every rename. A new destination
// needs none: the new file's first name is its own. Over an earlier file the
// run fails with the cause, and the earlier file stays whole with nothing
// beside it.

#include "tests/cli/clitest.h"
#include "tests/support/refusedcalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace divevavavozo::testing::cli;
using divevavavozo::testing::FilterArch;
using divevavavozo::testing::FolderTakesUnnamedFiles;
using divevavavozo::testing::RefuseRenames;

constexpr int ChildSetupFailed = 125;

// The exit status of the command line converting `object` into
// `destination` with every rename refused, its messages in `messages`; -1
// when it did not exit.
int ConvertRefusingRenames(const std::string& object, const std::string& destination, const std::string& messages)
{
    std::vector<std::string> arguments{DIVEVAVAVOZO_CLI, "-n", "sample", "-o", destination, object};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int errFd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFd < 0 || ::dup2(errFd, 2) < 0 || !RefuseRenames())
            ::_exit(ChildSetupFailed);
        ::setenv("SOURCE_DATE_EPOCH", "1425564429", 1);
        ::execv(argv[0], argv.data());
        ::_exit(ChildSetupFailed);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct RenameCase {
    const char* Name;
    bool EarlierFile;
    int Status;
    const char* Error; // after "divevavavozo-cli: DESTINATION: "; empty: none
};

void PrintTo(const RenameCase& c, std::ostream* out)
{
    *out << c.Name;
}

class RefusedRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RefusedRename, NeedsNoneForANewFileAndKeepsAnEarlierOne)
{
    if (FilterArch == 0)
        GTEST_SKIP() << "no seccomp filter for this architecture";
    const divevavavozo::testing::TempFolder folder;
    const divevavavozo::testing::TempFolder logs;
    if (!FolderTakesUnnamedFiles(folder.Path().c_str()))
        GTEST_SKIP() << "the filesystem of " << folder.Path() << " has no unnamed files";
    const auto& c = GetParam();
    const std::string destination = folder / "out.bas";
    const std::string earlier = "10 PRINT \"the earlier program\"\r\n";
    if (c.EarlierFile)
        WriteFileBytes(destination, earlier);

    const int status = ConvertRefusingRenames(Fixtures + "/crossblock.elf", destination, logs / "stderr");
    ASSERT_NE(status, ChildSetupFailed) << "the child could not be set up";
    EXPECT_EQ(status, c.Status);
    const std::string error = *c.Error ? "divevavavozo-cli: " + destination + ": " + c.Error + "\n" : "";
    EXPECT_EQ(ReadFileBytes(logs / "stderr"), CrossblockNote(Fixtures + "/crossblock.elf") + error);
    EXPECT_EQ(ReadFileBytes(destination),
              c.EarlierFile ? earlier : ReadFileBytes(Fixtures + "/golden/crossblock-join.bas"));
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"out.bas"}) << "nothing but the destination is left in the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, RefusedRename,
    ::testing::Values(RenameCase{"NewFile", false, 0, ""},
                      RenameCase{"EarlierFile", true, 1, "error: cannot be written: Operation not permitted"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
