// What --update and -o do to the files around them: updates that run at the
// same time, owners, what an earlier killed run left, names that would break
// the text, and the messages after a failed write.

#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using divevavavozo::testing::Quoted;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::TempFolder;
using divevavavozo::testing::WriteFileBytes;
using Result = divevavavozo::testing::CommandResult;

const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;
const std::string Cli = Quoted(DIVEVAVAVOZO_CLI);

class UpdateFiles : public ::testing::Test {
protected:
    Result Run(const std::string& shell)
    {
        return divevavavozo::testing::RunCommand(shell, folder / "stdout", folder / "stderr");
    }
    static std::string Fixture(const std::string& name) { return Quoted(Fixtures + "/" + name); }

    std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    std::size_t FilesInFolder()
    {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++files;
        return files;
    }

    TempFolder folder;
    std::string program = folder / "game.bas";
};

// As make -j does with two rules for one program: each update sees the one
// before it, so no block is lost.
TEST_F(UpdateFiles, ConcurrentUpdatesKeepEveryBlock)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    constexpr int Updates = 20;
    const std::string objects[] = {"sample.elf", "calls.elf", "mainlast.elf"};
    const std::string failures = Quoted(folder / "failures");
    std::string shell = "for i in $(seq 1 " + std::to_string(Updates) + "); do ";
    shell += "case $((i % 3)) in 0) o=" + Fixture(objects[0]) + ";; 1) o=" + Fixture(objects[1]) +
             ";; *) o=" + Fixture(objects[2]) + ";; esac; ";
    shell += "(" + Cli + " -m merge -n blk$i --update " + Quoted(program) + " \"$o\" 2>/dev/null || echo $i >>" +
             failures + ") & done; wait; ! test -e " + failures;
    const auto result = Run(shell);
    EXPECT_EQ(result.Status, 0) << result.Err;

    const std::string text = ReadFileBytes(program);
    EXPECT_TRUE(text.starts_with("10 PRINT 1\r\n'\r\n"));
    for (int i = 1; i <= Updates; ++i)
        EXPECT_EQ(Count(text, "CFunction blk" + std::to_string(i) + "\r\n"), 1u) << "blk" << i << "\n" << text;
    EXPECT_EQ(FilesInFolder(), 3u) << "no lock or temporary file is left";
}

TEST_F(UpdateFiles, ReplacingKeepsTheOwnerWhereRootRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string output = folder / "out.bas";
    for (const auto& file : {program, output}) {
        WriteFileBytes(file, "10 PRINT 1\r\n");
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    }
    EXPECT_EQ(Run(Cli + " --update " + Quoted(program) + " " + Fixture("sample.elf")).Status, 0);
    EXPECT_EQ(Run(Cli + " -o " + Quoted(output) + " " + Fixture("sample.elf")).Status, 0);
    for (const auto& file : {program, output}) {
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u) << file;
        EXPECT_EQ(status.st_gid, 65534u) << file;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << file;
        EXPECT_NE(ReadFileBytes(file).find("CFunction lcd_pos"), std::string::npos) << file;
    }
}

// A writer killed between naming its temporary file and the rename leaves
// it; the next run to that destination removes it, and only such files.
TEST_F(UpdateFiles, NextRunRemovesTheTemporaryFileOfAKilledWriter)
{
    const auto dead = Run("sh -c 'echo $$'");
    const std::string deadId(dead.Out.substr(0, dead.Out.find('\n')));
    const std::string stale = folder / (".out.bas." + deadId + ".0123456789abcdef.tmp");
    const std::string living = folder / (".out.bas." + std::to_string(::getppid()) + ".0123456789abcdef.tmp");
    const std::string otherDestination = folder / (".other.bas." + deadId + ".0123456789abcdef.tmp");
    const std::string notOurs = folder / (".out.bas." + deadId + ".mine.tmp");
    for (const auto& file : {stale, living, otherDestination, notOurs})
        WriteFileBytes(file, "half");

    EXPECT_EQ(Run(Cli + " -o " + Quoted(folder / "out.bas") + " " + Fixture("sample.elf")).Status, 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(living)) << "its writer may still be at work";
    EXPECT_TRUE(std::filesystem::exists(otherDestination));
    EXPECT_TRUE(std::filesystem::exists(notOurs));
}

// Each of them has a name close to that of a stale temporary file of
// out.bas, and none is one: the next run must leave every one of them.
TEST_F(UpdateFiles, CleaningRemovesNothingButOurOwnStaleFiles)
{
    const auto dead = Run("sh -c 'echo $$'");
    const std::string deadId(dead.Out.substr(0, dead.Out.find('\n')));
    const auto named = [&](const std::string& id, const std::string& tag) {
        return folder / (".out.bas." + id + "." + tag + ".tmp");
    };
    const std::string stale = named(deadId, "fedcba9876543210");
    WriteFileBytes(stale, "half");
    const std::string kept[] = {named(deadId, "not-a-hex-tag-xx"), named(deadId, "0123456789ABCDEF"),
                                named(deadId, "0123456789abcde"), named("+" + deadId, "0123456789abcdef"),
                                named(deadId + "x", "0123456789abcdef"), named(deadId, "0123456789abcdef0")};
    for (const auto& file : kept)
        WriteFileBytes(file, "not ours");
    const std::string emptyFolder = named(deadId, "1111111111111111");
    std::filesystem::create_directory(emptyFolder);
    const std::string link = named(deadId, "2222222222222222");
    WriteFileBytes(folder / "linked.txt", "linked");
    std::filesystem::create_symlink("linked.txt", link);
    const std::string danglingLink = named(deadId, "3333333333333333");
    std::filesystem::create_symlink("nowhere", danglingLink);
    std::string othersFile;
    if (::geteuid() == 0) {
        othersFile = named(deadId, "4444444444444444");
        WriteFileBytes(othersFile, "another user's");
        ASSERT_EQ(::chown(othersFile.c_str(), 65534, 65534), 0);
    }

    const auto result = Run(Cli + " -o " + Quoted(folder / "out.bas") + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const auto& file : kept)
        EXPECT_EQ(ReadFileBytes(file), "not ours") << file;
    EXPECT_TRUE(std::filesystem::is_directory(emptyFolder));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(folder / "linked.txt"), "linked");
    EXPECT_TRUE(std::filesystem::is_symlink(danglingLink));
    if (!othersFile.empty()) {
        EXPECT_EQ(ReadFileBytes(othersFile), "another user's");
    }
}

struct LinkCase {
    const char* Name;
    std::filesystem::perms FolderMode;
    unsigned FolderOwner;
    unsigned LinkOwner;
    bool Followed;
};

class PlantedLinks : public UpdateFiles, public ::testing::WithParamInterface<LinkCase> {};

// In a folder that all may write, as /tmp is, root follows a link only when
// it is root's own or the folder owner's, as the kernel's protected_symlinks
// rule has it, whatever the system's setting: another user's link there is
// refused, by -o and by --update, and neither the link nor its target
// changes.
TEST_P(PlantedLinks, AreFollowedOnlyWhereNoOtherUserCouldPlantThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make the links of another user";
    const LinkCase& c = GetParam();
    const std::string earlier = "10 PRINT 1\r\n";
    for (const std::string option : {"-o", "--update"}) {
        const std::string shared = folder / ("shared" + option);
        std::filesystem::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.FolderOwner, c.FolderOwner), 0);
        std::filesystem::permissions(shared, c.FolderMode);
        const std::string target = folder / ("root's" + option + ".bas");
        WriteFileBytes(target, earlier);
        const std::string link = shared + "/game.bas";
        const auto made = Run("setpriv --reuid=" + std::to_string(c.LinkOwner) + " --regid=" +
                              std::to_string(c.LinkOwner) + " --clear-groups ln -s " + Quoted(target) + " " +
                              Quoted(link));
        ASSERT_EQ(made.Status, 0) << made.Err;

        const auto result = Run(Cli + " " + option + " " + Quoted(link) + " " + Fixture("sample.elf"));
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << option;
        if (c.Followed) {
            EXPECT_EQ(result.Status, 0) << option << result.Err;
            EXPECT_NE(ReadFileBytes(target).find("CFunction lcd_pos"), std::string::npos) << option;
            continue;
        }
        EXPECT_EQ(result.Status, 1) << option;
        EXPECT_NE(result.Err.find("the symbolic link " + link + " belongs to another user (uid " +
                                  std::to_string(c.LinkOwner) + ") in " + shared +
                                  ", a folder that all may write, so it is not followed"),
                  std::string::npos)
            << option << result.Err;
        EXPECT_EQ(ReadFileBytes(target), earlier) << option;
    }
}

constexpr auto Sticky = std::filesystem::perms::all | std::filesystem::perms::sticky_bit;

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLinks,
    ::testing::Values(LinkCase{"AnotherUsersInAStickyFolder", Sticky, 0, 65534, false},
                      LinkCase{"OwnInAStickyFolder", Sticky, 0, 0, true},
                      LinkCase{"TheFolderOwnersInHisStickyFolder", Sticky, 65534, 65534, true},
                      LinkCase{"AnotherUsersInAFolderNotSticky", std::filesystem::perms::all, 0, 65534, true}),
    [](const auto& info) { return std::string(info.param.Name); });

struct NameCase {
    const char* Name;
    std::string Arguments; // {P} is the program, {O} the output file
    std::string Shown;     // how the message shows the name
};

class ControlCharacterNames : public UpdateFiles, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ControlCharacterNames, AreRefusedAndNothingIsWritten)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    std::string arguments = GetParam().Arguments;
    for (const auto& [mark, path] : {std::pair{"{P}", program}, std::pair{"{O}", folder / "out.bas"}}) {
        if (const auto at = arguments.find(mark); at != std::string::npos)
            arguments.replace(at, 3, Quoted(path));
    }
    const auto result = Run(Cli + " " + arguments + " " + Fixture("sample.elf"));
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("error: " + GetParam().Shown + " holds a control character"), std::string::npos)
        << result.Err;
    EXPECT_EQ(ReadFileBytes(program), "10 PRINT 1\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bas"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlCharacterNames,
    ::testing::Values(NameCase{"MergedBlock", "-m merge -n \"$(printf 'zz\\nEnd CFunction')\" -o {O}",
                               "the block name \"zz\\nEnd CFunction\""},
                      NameCase{"MergedBlockWithFatalWarnings", "--fatal-warnings -m merge -n \"$(printf 'zz\\nEnd CFunction')\" -o {O}",
                               "the block name \"zz\\nEnd CFunction\""},
                      NameCase{"MergedBlockIntoAProgram", "-m merge -n \"$(printf 'a\\tb')\" --update {P}", "the block name \"a\\tb\""},
                      NameCase{"StampLine", "-n \"$(printf 'x\\ry')\" -o {O}", "the name for the stamp line \"x\\ry\""}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ReadBackCase {
    const char* Name;
    std::string Program;   // the program's file name in the folder
    std::string Arguments; // before --update
    std::string Shown;     // the block name as the message gives it
    std::string Mark;      // "a blank" or "a '"
};

class NamesNotReadBack : public UpdateFiles, public ::testing::WithParamInterface<ReadBackCase> {};

// The program's reader ends a block name at a blank or a "'", so such a
// block would be added again by every update: it is refused, each time, and
// the program stays as it was. Converted to a file, it is only warned about.
TEST_P(NamesNotReadBack, AreRefusedForTheUpdateOnly)
{
    const ReadBackCase& c = GetParam();
    const std::string target = folder / c.Program;
    WriteFileBytes(target, "10 PRINT 1\r\n");
    for (int update = 1; update <= 2; ++update) {
        const auto result =
            Run(Cli + " " + c.Arguments + " --update " + Quoted(target) + " " + Fixture("sample.elf"));
        EXPECT_EQ(result.Status, 1) << update;
        EXPECT_NE(result.Err.find("error: the block name \"" + c.Shown + "\" holds " + c.Mark +
                                  ", where the update would end the name"),
                  std::string::npos)
            << result.Err;
        EXPECT_EQ(ReadFileBytes(target), "10 PRINT 1\r\n") << update;
    }
    const std::string output = folder / ("out-" + c.Program);
    const auto converted = Run(Cli + " " + c.Arguments + " -o " + Quoted(output) + " " + Fixture("sample.elf"));
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_NE(converted.Err.find("is not a BASIC name"), std::string::npos) << converted.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamesNotReadBack,
    ::testing::Values(ReadBackCase{"MergedIntoAProgramNamedWithABlank", "my game.bas", "-m merge", "my game", "a blank"},
                      ReadBackCase{"NamedWithAQuote", "game.bas", "-m merge -n \"it's\"", "it's", "a '"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateFiles, SeveralInputsGoIntoTheProgramInOneReplacement)
{
    WriteFileBytes(program, "10 PRINT 1\r\n");
    const auto result = Run(Cli + " --update " + Quoted(program) + " " + Fixture("sample.elf") + " " +
                            Fixture("calls.elf"));
    EXPECT_EQ(result.Status, 0) << result.Err;
    const std::string text = ReadFileBytes(program);
    for (const char* name : {"lcd_pos", "lcd_put", "lcd_line", "step", "twice", "checksum"})
        EXPECT_EQ(Count(text, std::string("CFunction ") + name + "\r\n"), 1u) << name;
    EXPECT_EQ(Count(result.Err, "updated " + program), 1u) << result.Err;

    EXPECT_EQ(Run(Cli + " -o " + Quoted(folder / "out.bas") + " " + Fixture("sample.elf") + " " +
                  Fixture("calls.elf"))
                  .Status,
              2);
}

// A program too large, or one of zeros, is refused before it is read whole:
// both are sparse files that reading would take seconds over.
TEST_F(UpdateFiles, ProgramOfZerosOrTooLargeIsRefusedAtOnce)
{
    // A refusal at a line of the program is given at that line, as a compiler does.
    const struct {
        std::uintmax_t Size;
        std::string Message;
    } cases[] = {
        {std::uintmax_t{2} << 30, program + ": error: cannot be updated: it is 2 GiB or larger, which no BASIC program "
                                            "is; nothing was written"},
        {std::uintmax_t{1} << 30, program + ":1: error: a NUL byte, which no BASIC text holds; nothing was written"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(program, "");
        std::filesystem::resize_file(program, c.Size);
        const auto result = Run(Cli + " --update " + Quoted(program) + " " + Fixture("sample.elf"));
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
        EXPECT_EQ(std::filesystem::file_size(program), c.Size);
    }
}

// Nothing is said to be added or replaced when the program was not written.
TEST_F(UpdateFiles, AFailedWriteTellsNoBlockAsDone)
{
    WriteFileBytes(program, std::string(100000, '\'') + "\r\n");
    for (const std::string listing : {"", "-l"}) {
        const auto result =
            Run("trap '' XFSZ; ulimit -f 40; " + Cli + " " + listing + " --update " + Quoted(program) + " " +
                Fixture("sample.elf"));
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find(program + ": error: cannot be written: File too large"), std::string::npos) << listing
            << result.Err;
        EXPECT_EQ(result.Err.find("added"), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("updated"), std::string::npos) << result.Err;
        EXPECT_EQ(ReadFileBytes(program), std::string(100000, '\'') + "\r\n");
    }
}

} // namespace
