// A run of the command line on a large object ended by a signal at several
// moments of writing the file: the destination is afterwards as it was
// before, or whole when the run finished first, and nothing lies beside it.
// Both ways of making the new file are driven: unnamed where the folder
// allows it, and the named temporary file of a filesystem that refuses
// unnamed files, which the test stands in for with a seccomp filter.

#include "tests/support/elfwriter.h"
#include "tests/support/refusedcalls.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using divevavavozo::testing::ElfWriter;
using divevavavozo::testing::FilterArch;
using divevavavozo::testing::FolderTakesUnnamedFiles;
using divevavavozo::testing::RefuseUnnamedFiles;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::TempFolder;
using divevavavozo::testing::WriteFileBytes;

enum class NewFile { Unnamed, Named };

constexpr int ChildSetupFailed = 125;

// The command line writing `destination`, its output and messages in
// `logs`; started as it would be from a shell, the three signals at their
// default action.
pid_t StartConversion(const fs::path& object, const fs::path& destination, const fs::path& logs, NewFile newFile)
{
    const std::string out = (logs / "stdout").string();
    const std::string err = (logs / "stderr").string();
    std::vector<std::string> arguments{DIVEVAVAVOZO_CLI, "-n", "out", "-o", destination.string(), object.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
        ::_exit(ChildSetupFailed);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (newFile == NewFile::Named && !RefuseUnnamedFiles())
        ::_exit(ChildSetupFailed);
    ::setenv("SOURCE_DATE_EPOCH", "1425564429", 1);
    ::execv(argv[0], argv.data());
    ::_exit(ChildSetupFailed);
}

// The file the child is writing in `folder`, as its open descriptor shows
// it: "/folder/.out.bas.<tag>.tmp", or "/folder/#<inode> (deleted)" for an
// unnamed file, which it still shows once the file is given a name: only its
// count of links tells that moment.
struct FileBeingWritten {
    std::string Link;
    std::uintmax_t Size = 0;
    bool Named = false;
};

std::optional<FileBeingWritten> FindFileBeingWritten(pid_t pid, const fs::path& folder)
{
    std::error_code error;
    const std::string prefix = folder.string() + "/";
    for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", error), end; !error && it != end;
         it.increment(error)) {
        const auto link = fs::read_symlink(it->path(), error);
        struct stat status {};
        if (!error && link.string().starts_with(prefix) && ::stat(it->path().c_str(), &status) == 0)
            return FileBeingWritten{link.string(), static_cast<std::uintmax_t>(status.st_size), status.st_nlink > 0};
        error.clear();
    }
    return std::nullopt;
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// When the signal is sent: at the start, or once the file being written
// holds this share of the whole text (0: its first byte; 1: all of it, so
// the sync, the naming and the rename are under way).
struct Moment {
    const char* Name;
    std::optional<double> Written;
};

const Moment AtStart{"AtStart", std::nullopt};
const Moment FirstBytes{"FirstBytes", 0.0};
const Moment HalfWritten{"HalfWritten", 0.5};
const Moment AllWritten{"AllWritten", 1.0};

struct InterruptCase {
    int Signal;
    bool DestinationBefore;
    Moment When;
    NewFile File;
};

void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << sigabbrev_np(c.Signal) << " " << c.When.Name;
}

std::string CaseName(const ::testing::TestParamInfo<InterruptCase>& info)
{
    const auto& c = info.param;
    return std::string(sigabbrev_np(c.Signal)) + "_" + c.When.Name + (c.DestinationBefore ? "_OverEarlier" : "_New") +
           (c.File == NewFile::Named ? "_Named" : "_Unnamed");
}

// SIGKILL cannot be handled, so only an unnamed file survives it cleanly,
// until its naming.
std::vector<InterruptCase> AllCases()
{
    std::vector<InterruptCase> cases;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL})
        for (const bool before : {false, true})
            for (const auto& when : {AtStart, FirstBytes, HalfWritten, AllWritten})
                for (const auto file : {NewFile::Unnamed, NewFile::Named})
                    if (signal != SIGKILL || file == NewFile::Unnamed)
                        cases.push_back({signal, before, when, file});
    return cases;
}

const std::string Earlier = "10 PRINT \"the earlier program\"\r\n";

class InterruptedRun : public ::testing::TestWithParam<InterruptCase> {
protected:
    static void SetUpTestSuite()
    {
        work = std::make_unique<TempFolder>();
        // About 20 MB of text: long enough to be caught at every moment.
        std::vector<std::uint32_t> words(std::size_t{2} << 20);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x03FFFFFF;
        ElfWriter writer;
        writer.Text(0x9D000000, words);
        for (std::uint32_t f = 0; f < 64; ++f)
            writer.Function("f" + std::to_string(f), 0x9D000000 + f * 0x20000);
        const auto bytes = writer.Build();
        object = work->Path() / "large.elf";
        WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));

        const auto folder = work->Path() / "whole";
        fs::create_directory(folder);
        const pid_t pid = StartConversion(object, folder / "out.bas", work->Path(), NewFile::Unnamed);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(work->Path() / "stderr");
        whole = ReadFileBytes(folder / "out.bas");
    }
    static void TearDownTestSuite() { work.reset(); }

    static inline std::unique_ptr<TempFolder> work;
    static inline fs::path object;
    static inline std::string whole; // the text of a run that finishes
};

TEST_P(InterruptedRun, LeavesTheDestinationAsItWasOrWholeAndNothingBesideIt)
{
    const auto& c = GetParam();
    if (c.File == NewFile::Named && FilterArch == 0)
        GTEST_SKIP() << "no seccomp filter for this architecture";
    const TempFolder folder;
    const TempFolder logs;
    if (c.File == NewFile::Unnamed && !FolderTakesUnnamedFiles(folder.Path().c_str()))
        GTEST_SKIP() << "the filesystem of " << folder.Path() << " has no unnamed files";
    const fs::path destination = folder.Path() / "out.bas";
    if (c.DestinationBefore)
        WriteFileBytes(destination, Earlier);
    const std::vector<std::string> entriesBefore = FolderEntries(folder.Path());

    const pid_t pid = StartConversion(object, destination, logs.Path(), c.File);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    if (c.When.Written) {
        const auto threshold = std::max<std::uintmax_t>(
            static_cast<std::uintmax_t>(*c.When.Written * static_cast<double>(whole.size())), 1);
        // Bounded, in case the child hangs; a sanitized child is slow.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            if (const auto file = FindFileBeingWritten(pid, folder.Path()); file && file->Size >= threshold) {
                // Stopped, the child shows the folder as it is at this moment;
                // the signal waits until it goes on.
                ::kill(pid, SIGSTOP);
                ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
                ended = !WIFSTOPPED(status);
                if (const auto stopped = FindFileBeingWritten(pid, folder.Path()); stopped && !ended) {
                    if (!stopped->Named) {
                        EXPECT_EQ(FolderEntries(folder.Path()), entriesBefore) << "the new file has no name yet";
                    }
                    if (c.File == NewFile::Named) {
                        EXPECT_TRUE(fs::path(stopped->Link).filename().string().starts_with(".out.bas."))
                            << stopped->Link;
                    }
                }
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "the run neither reached the moment nor ended";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    if (!ended) {
        ::kill(pid, c.Signal);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }

    if (WIFEXITED(status)) {
        ASSERT_NE(WEXITSTATUS(status), ChildSetupFailed) << "the child could not be set up";
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFileBytes(logs.Path() / "stderr");
        EXPECT_TRUE(ReadFileBytes(destination) == whole) << "a run that finished leaves the whole text";
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.Signal) << "the program ends as the signal would have ended it";
        if (fs::exists(destination)) {
            const auto now = ReadFileBytes(destination);
            EXPECT_TRUE(now == whole || (c.DestinationBefore && now == Earlier))
                << "the destination holds " << now.size() << " bytes, neither the earlier nor the whole text";
        } else {
            EXPECT_FALSE(c.DestinationBefore) << "the earlier file is gone";
        }
    }
    std::vector<std::string> entries = FolderEntries(folder.Path());
    // SIGKILL between the naming and the rename over an earlier file leaves
    // the whole text under the writer's temporary name, which the next run
    // into the folder removes (update_files_test.cpp). A new file never
    // has a temporary name.
    if (c.Signal == SIGKILL && c.DestinationBefore) {
        const std::string killed = ".out.bas." + std::to_string(pid) + ".";
        std::erase_if(entries, [&](const std::string& name) {
            return name.starts_with(killed) && name.ends_with(".tmp") && ReadFileBytes(folder.Path() / name) == whole;
        });
    }
    const std::vector<std::string> expected = fs::exists(destination) ? std::vector<std::string>{"out.bas"}
                                                                       : std::vector<std::string>{};
    EXPECT_EQ(entries, expected) << "nothing but the destination is left in the folder";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
