// A destination that cannot or must not be written: the run reports the
// cause, the clipboard still gets the text, and every file that was there
// before is left byte for byte as it was, with nothing added beside it;
// alike when the text is kept whole and when it is streamed into the file.

#include "engine/run.h"
#include "tests/support/elfwriter.h"
#include "tests/support/fakes.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace divevavavozo {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Everything under the folder: each file's bytes, each link's target.
std::map<fs::path, std::string> Snapshot(const fs::path& folder)
{
    // Keyed by path, so comparing two snapshots with == shows an added, removed or renamed entry
    // as well as changed contents. Permissions and times are not recorded.
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Links must be asked about first: is_directory and is_fifo follow a link, so a link to a
        // file would otherwise be recorded by its target's bytes and its replacement by a plain
        // copy would go unnoticed.
        if (entry.is_symlink())
            entries[entry.path()] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[entry.path()] = "folder";
        else if (entry.is_fifo())
            entries[entry.path()] = "fifo"; // reading it would wait for a writer
        else
            entries[entry.path()] = ReadFileBytes(entry.path());
    }
    return entries;
}

// Asks the system what this process may do instead of reading the mode bits; for root the answer
// is yes even after MakeReadOnly.
bool Writable(const fs::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

// Takes only the write bits away. Read and search permission stay, so Snapshot can still list a
// locked folder and read what is in it.
void MakeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// One way for the destination to fail. Prepare is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct FaultCase {
    const char* Name;
    // Prepares the folder (which holds obj.elf) and gives the destination;
    // an empty result means the fault cannot be shown on this machine.
    std::string (*Prepare)(const TempFolder& folder);
    // Only a part of the message to look for, not the whole of it.
    std::string_view Cause;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FaultCase& param, std::ostream* out)
{
    *out << param.Name;
}

// Gives the owner back every folder it locked, so that the test's folder
// can be removed whatever the test found.
struct Unlocker {
    // Held by reference, so the path must outlive this object. The test declares the Unlocker
    // after the TempFolder, hence it is destroyed first, while the folder still exists.
    const fs::path& Folder;
    ~Unlocker()
    {
        // Files need no change: deleting one takes write permission on its folder, not on the
        // file.
        for (const auto& entry : fs::recursive_directory_iterator(Folder)) {
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
};

class DestinationFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DestinationFault, ReportsTheCauseAndKeepsEveryFile)
{
    TempFolder folder;
    const std::string source = folder / "obj.elf";
    const auto object = testing::ElfWriter().Text(0x9D000000, {1, 2, 3}).Function("f", 0x9D000000).Build();
    WriteFileBytes(source, std::string(object.begin(), object.end()));
    const Unlocker unlocker{folder.Path()};
    const std::string destination = GetParam().Prepare(folder);
    if (destination.empty())
        GTEST_SKIP() << "running as root: a read-only file or folder is still writable, so this fault cannot be "
                        "shown here; HostileAsNobody.ReadOnlyDestinations runs it as nobody";
    // Taken after Prepare, so whatever the case set up counts as already there. Both passes
    // compare with this one snapshot, so the second also notices leftovers of the first.
    const auto before = Snapshot(folder.Path());

    for (const bool withClipboard : {true, false}) {
        SCOPED_TRACE(withClipboard ? "with a clipboard" : "the file alone");
        // A new platform for each pass keeps the first run's listing and clipboard text out of the
        // second's checks.
        FakePlatform platform;
        const auto seams = withClipboard ? platform.Seams() : platform.WithoutClipboard();
        const auto report = ConversionRun(ConversionMode::Join, {source, destination, "obj"}, seams);
        EXPECT_EQ(Snapshot(folder.Path()), before);

        EXPECT_EQ(report.Outcome, RunOutcome::DestinationFailed);
        // Fatal, because the checks below index Problems[0].
        ASSERT_EQ(report.Problems.size(), 1u);
        EXPECT_EQ(report.Problems[0].Level, Severity::Error);
        const std::string& message = report.Problems[0].Text;
        EXPECT_EQ(report.Problems[0].File, destination) << message;
        EXPECT_NE(message.find(GetParam().Cause), std::string::npos) << message;
        EXPECT_EQ(platform.Listing.Lines.back(), "'  " + destination + ": error: " + message);
        if (withClipboard) {
            // Fatal, because the next line dereferences the text.
            ASSERT_TRUE(platform.Clip.Text) << "the clipboard still gets the text";
            EXPECT_TRUE(platform.Clip.Text->ends_with("End CFunction\r\n"));
        }
    }
}

constexpr std::string_view ItIsTheSource = "the destination is the source file itself; it was kept and nothing was written";

// The last argument turns each Name into part of the test's name, so names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Faults, DestinationFault,
    ::testing::Values(
        FaultCase{"FolderDoesNotExist", [](const TempFolder& folder) { return folder / "missing/out.bas"; },
                  "No such file or directory"},
        FaultCase{"DestinationIsAFolder",
                  [](const TempFolder& folder) {
                      // The file inside lets the snapshot show a folder that was emptied or
                      // replaced.
                      fs::create_directory(folder / "out.bas");
                      WriteFileBytes(folder / "out.bas/inside.txt", "kept");
                      return folder / "out.bas";
                  },
                  "it is a folder"},
        FaultCase{"ReadOnlyDestination",
                  [](const TempFolder& folder) {
                      const std::string destination = folder / "out.bas";
                      WriteFileBytes(destination, "earlier text");
                      MakeReadOnly(destination);
                      // Still writable after the lock means the fault cannot occur, and the empty
                      // string makes the test skip.
                      return Writable(destination) ? std::string() : destination;
                  },
                  "Permission denied"},
        // Written in place, as a FIFO is: its open is refused.
        FaultCase{"ReadOnlyFifo",
                  [](const TempFolder& folder) {
                      const std::string destination = folder / "out.bas";
                      ::mkfifo(destination.c_str(), 0444);
                      return Writable(destination) ? std::string() : destination;
                  },
                  "Permission denied"},
        FaultCase{"ReadOnlyFolder",
                  [](const TempFolder& folder) {
                      // The file has to be written before the folder is locked, or creating it
                      // would fail. Only the folder loses its write permission.
                      fs::create_directory(folder / "locked");
                      const std::string destination = folder / "locked/out.bas";
                      WriteFileBytes(destination, "earlier text");
                      MakeReadOnly(folder / "locked");
                      return Writable(folder / "locked") ? std::string() : destination;
                  },
                  "Permission denied"},
        FaultCase{"SourceByAnotherPath",
                  [](const TempFolder& folder) {
                      // The folder must exist, since the system resolves "sub/.." step by step.
                      // The path then differs from the source's as text but reaches the same file.
                      fs::create_directory(folder / "sub");
                      return folder / "sub/../obj.elf";
                  },
                  ItIsTheSource},
        FaultCase{"SourceBySymbolicLink",
                  [](const TempFolder& folder) {
                      // The relative target is resolved from the link's own folder, so it reaches
                      // the source. Snapshot records the link itself, which shows if it was
                      // replaced by a file.
                      fs::create_symlink("obj.elf", folder / "link.elf");
                      return folder / "link.elf";
                  },
                  ItIsTheSource},
        FaultCase{"SourceByHardLink",
                  [](const TempFolder& folder) {
                      // Resolving paths cannot expose this one: both names are equal entries for
                      // one file, and only its identity, device and inode, is shared.
                      fs::create_hard_link(folder / "obj.elf", folder / "hard.elf");
                      return folder / "hard.elf";
                  },
                  ItIsTheSource}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
