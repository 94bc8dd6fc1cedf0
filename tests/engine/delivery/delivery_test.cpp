/*
 * Checks how a converted text gets from the run to its destination: how the destination is named,
 * how the file is written, and how its characters fit the code page of the current locale. The
 * Delivery tests run whole conversions on a small ELF file in a temporary folder and compare the
 * file with the fake clipboard, which keeps the text as UTF-8. The other tests call the pieces
 * beneath directly: the encoder, the following of links, and the calls that choose between
 * replacing a file and writing in place. Locale and umask belong to the whole process, so tests
 * that change them put them back.
 */
#include "engine/delivery/codepage.h"
#include "engine/run.h"
#include "engine/delivery/destinationname.h"
#include "engine/delivery/filecalls.h"
#include "engine/delivery/followedpath.h"
#include "tests/support/elfwriter.h"
#include "tests/support/fakes.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace divevavavozo {
namespace {

using testing::ElfWriter;
using testing::FakePlatform;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

struct NamingCase {
    const char* Chosen;
    const char* Destination;
    const char* BaseName;
};

// The quotes make the empty path visible in a failure message.
void PrintTo(const NamingCase& c, std::ostream* out)
{
    *out << '"' << c.Chosen << '"';
}

class NameDestinationTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NameDestinationTest, AppendsBasToANameWithoutADot)
{
    // The dot is looked for in the last part of the path, so /my.dir/lcd still gets .bas. The base
    // name ends at the first dot, which makes lcd of lcd.drv.bas, and nothing at all of .hidden.
    const auto name = NameDestination(GetParam().Chosen);
    EXPECT_EQ(name.DestinationPath, GetParam().Destination);
    EXPECT_EQ(name.BaseName, GetParam().BaseName);
}

// The first case is the odd one: no choice gives no destination but the base name test. The C:
// case shows that a backslash parts folders too, also on a system where it could be part of a file
// name.
INSTANTIATE_TEST_SUITE_P(Names, NameDestinationTest,
                         ::testing::Values(NamingCase{"", "", "test"}, NamingCase{"/home/u/lcd", "/home/u/lcd.bas", "lcd"},
                                           NamingCase{"/home/u/lcd.drv.bas", "/home/u/lcd.drv.bas", "lcd"},
                                           NamingCase{"out.txt", "out.txt", "out"},
                                           NamingCase{"/my.dir/lcd", "/my.dir/lcd.bas", "lcd"},
                                           NamingCase{"C:\\my.dir\\lcd", "C:\\my.dir\\lcd.bas", "lcd"},
                                           NamingCase{"/home/u/.hidden", "/home/u/.hidden", ""}));

class Delivery : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = folder / "obj.elf";
        // Three words in one function f. The endings expected below, with 00000001 to 00000003 on
        // one line, depend on this object.
        const auto bytes = ElfWriter().Text(0x9D000000, {1, 2, 3}).Function("f", 0x9D000000).Build();
        WriteFileBytes(source, std::string(bytes.begin(), bytes.end()));
    }

    // The platform lives as long as the test, so after two runs its clipboard is expected to hold
    // the text of the later one.
    RunReport Run(const std::string& destination, ConversionMode mode = ConversionMode::Join)
    {
        return ConversionRun(mode, ChosenFiles{source, destination, "obj"}, platform.Seams());
    }

    TempFolder folder;
    std::string source;
    FakePlatform platform;
};

TEST_F(Delivery, FileHoldsTheClipboardTextWithCrLf)
{
    const auto destination = folder / "obj.bas";
    EXPECT_EQ(Run(destination).Outcome, RunOutcome::Converted);
    const auto written = ReadFileBytes(destination);
    // The clipboard text is optional, and an unset one equals no string, so this also fails if the
    // clipboard got nothing.
    EXPECT_EQ(written, platform.Clip.Text);
    EXPECT_TRUE(written.ends_with("\r\n    00000001 00000002 00000003 \r\nEnd CFunction\r\n")) << written;
}

TEST_F(Delivery, SecondShorterRunReplacesTheWholeFile)
{
    const auto destination = folder / "obj.bas";
    // Far longer than either text. The merge run that follows also writes more than the join run,
    // by the comment line 'f and a longer block name, so an old tail left by either step would
    // show.
    WriteFileBytes(destination, std::string(10000, 'x'));
    Run(destination, ConversionMode::Merge);
    Run(destination, ConversionMode::Join);
    EXPECT_EQ(ReadFileBytes(destination), platform.Clip.Text);
    // Two entries are the source and the destination.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2)
        << "no temporary file is left beside the destination";
}

TEST_F(Delivery, WithoutDestinationOnlyTheClipboardGetsTheText)
{
    EXPECT_EQ(Run("").Outcome, RunOutcome::Converted);
    ASSERT_TRUE(platform.Clip.Text);
    // The one entry is the source: without a destination no file may appear, not even under the
    // default name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(Delivery, DestinationThatIsTheSourceIsRefusedAndTheSourceKept)
{
    const auto before = ReadFileBytes(source);
    // Writing here would destroy the object that is being converted, so the run has to notice that
    // both paths are one file before it touches the destination.
    const auto report = Run(source);
    EXPECT_EQ(report.Outcome, RunOutcome::DestinationFailed);
    EXPECT_EQ(ReadFileBytes(source), before);
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].Text, "the destination is the source file itself; it was kept and nothing was written");
    EXPECT_EQ(report.Problems[0].File, source);
    EXPECT_TRUE(platform.Clip.Text) << "the clipboard still gets the text";
}

TEST_F(Delivery, UnreadableSourceIsReportedAndNothingWritten)
{
    const auto destination = folder / "obj.bas";
    // An earlier result that must survive: a source that cannot be read has to stop the run before
    // the destination is replaced.
    WriteFileBytes(destination, "earlier");
    const auto missing = folder / "missing.elf";
    const auto report = ConversionRun(ConversionMode::Join, ChosenFiles{missing, destination, "obj"},
                                      platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::SourceFailed);
    EXPECT_EQ(platform.Listing.Lines.back(),
              "'  " + missing + ": error: cannot be read: No such file or directory");
    EXPECT_EQ(ReadFileBytes(destination), "earlier");
    EXPECT_FALSE(platform.Clip.Text);
}

class DeliveryRights : public Delivery, public ::testing::WithParamInterface<std::filesystem::perms> {};

TEST_P(DeliveryRights, ReplacementKeepsTheAccessRightsOfTheEarlierFile)
{
    const auto destination = folder / "obj.bas";
    WriteFileBytes(destination, "earlier");
    // A file renamed over another brings its own rights along, so the earlier rights have to be
    // carried over on purpose. The values differ from one another so that no single default could
    // pass them all.
    std::filesystem::permissions(destination, GetParam());
    ASSERT_EQ(Run(destination).Outcome, RunOutcome::Converted);
    EXPECT_EQ(std::filesystem::status(destination).permissions(), GetParam());
    EXPECT_EQ(ReadFileBytes(destination), platform.Clip.Text);
}

INSTANTIATE_TEST_SUITE_P(Rights, DeliveryRights,
                         ::testing::Values(std::filesystem::perms(0600), std::filesystem::perms(0640),
                                           std::filesystem::perms(0755), std::filesystem::perms(0604)));

TEST_F(Delivery, NewFileGetsTheRightsTheUmaskLeaves)
{
    // With 027 the usual 0666 of a new file becomes 0640: the group loses writing and others lose
    // everything.
    const mode_t umask = ::umask(027);
    const auto destination = folder / "obj.bas";
    // The outcome is kept and checked after the umask is back, because a failing ASSERT leaves the
    // test at once and would pass the changed umask on to later tests.
    const auto outcome = Run(destination).Outcome;
    ::umask(umask);
    ASSERT_EQ(outcome, RunOutcome::Converted);
    EXPECT_EQ(std::filesystem::status(destination).permissions(), std::filesystem::perms(0640));
}

TEST_F(Delivery, SourceOf2GiBIsRefusedUnread)
{
    const auto huge = folder / "huge.elf";
    WriteFileBytes(huge, "");
    // Exactly 2 GiB, the smallest size refused. The shift is done in uintmax_t, since 1 shifted by
    // 31 does not fit a signed 32-bit int.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 31); // sparse: no disk space taken
    const auto report = ConversionRun(ConversionMode::Join, ChosenFiles{huge, "", "huge"}, platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::SourceFailed);
    EXPECT_EQ(platform.Listing.Lines.back(), "'  " + huge +
                                                 ": error: cannot be read: it is 2 GiB or larger, beyond what the offsets of an ELF32 object reach");
}

// Switches the locale of the whole process for one scope. Active must be asked before relying on a
// locale that may be missing: a failed setlocale leaves the old one in force, and the test would
// then check the wrong encoding.
class LocaleGuard {
public:
    // A null locale only asks for the current name. The string it returns may be overwritten by
    // the next setlocale, so it is copied here, before the body makes that call.
    explicit LocaleGuard(const char* locale) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        active_ = std::setlocale(LC_ALL, locale) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

// The test command builds the locales these tests need and sets this, so
// that there a missing locale fails instead of skipping the test.
bool LocalesRequired()
{
    // Being set is what counts; even an empty value makes the locales required.
    return std::getenv("DIVEVAVAVOZO_REQUIRE_LOCALES") != nullptr;
}

std::string Encoded(std::string_view utf8)
{
    std::string bytes;
    // The code page is not a parameter: it follows the locale in force, so a LocaleGuard has to be
    // alive when this is called. The text may come in several pieces, which are joined here in
    // order.
    EncodeToCodePage(utf8, [&](std::string_view piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    LocaleGuard c("C");
    // The two bytes C3 A9 are one character and give one question mark, not two. The three bytes
    // of the euro sign below likewise give one.
    EXPECT_EQ(Encoded("CFunction caf\xC3\xA9\r\n"), "CFunction caf?\r\n");
    EXPECT_EQ(Encoded("\xE2\x82\xAC x \xC3\xBF"), "? x ?");
}

TEST(CodePage, Latin1LocaleGetsOneBytePerCharacter)
{
    LocaleGuard latin1("en_US.ISO-8859-1");
    if (!latin1.Active()) {
        // Where the locales are required this fails and ends the test. Elsewhere the check passes
        // and the next line skips.
        ASSERT_FALSE(LocalesRequired()) << "en_US.ISO-8859-1 is missing from the tests' LOCPATH";
        GTEST_SKIP() << "no ISO-8859-1 locale on this machine";
    }
    // Latin-1 has the letter, as the single byte E9, but not the euro sign.
    EXPECT_EQ(Encoded("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 ?");
}

TEST(CodePage, Utf8LocaleKeepsTheText)
{
    LocaleGuard utf8("C.UTF-8");
    if (!utf8.Active()) {
        ASSERT_FALSE(LocalesRequired()) << "C.UTF-8 is not installed";
        GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    }
    EXPECT_EQ(Encoded("caf\xC3\xA9"), "caf\xC3\xA9");
}

// Links are followed to where the file is or will be: relative ones from
// their own folder, chains, links to folders, ".." after a link from where
// the link leads; a loop fails as the system's own lookup does.
TEST(FollowLinks, LeadToWhereTheFileIsOrWillBe)
{
    TempFolder folder;
    // The temporary folder may itself be reached through a link, which FollowLinks would resolve.
    // With the canonical root the expected paths hold on such machines too.
    const auto root = std::filesystem::canonical(folder.Path());
    std::filesystem::create_directories(root / "real/deep");
    WriteFileBytes(root / "real/deep/file.bas", "x");
    std::filesystem::create_symlink("real/deep", root / "deep");
    std::filesystem::create_symlink("deep/file.bas", root / "file.bas");
    // The longest chain: again.bas leads to file.bas, that to deep/file.bas, and deep to
    // real/deep.
    std::filesystem::create_symlink("file.bas", root / "again.bas");
    // Neither later.bas nor its folder real/none exists. The link must still be followed, as a new
    // file belongs where it points.
    std::filesystem::create_symlink("real/none/later.bas", root / "dangling.bas");
    std::filesystem::create_symlink("loop2", root / "loop1");
    std::filesystem::create_symlink("loop1", root / "loop2");
    const struct {
        const char* Given;
        // Built from the canonical root, because the path that comes back is absolute with its
        // links resolved. For deep/../deep/new.bas the way is real/deep, up to real, then into its
        // own deep.
        std::filesystem::path Followed;
    } cases[] = {
        {"file.bas", root / "real/deep/file.bas"},
        {"again.bas", root / "real/deep/file.bas"},
        {"deep/file.bas", root / "real/deep/file.bas"},
        {"deep/../deep/new.bas", root / "real/deep/new.bas"},
        {"dangling.bas", root / "real/none/later.bas"},
        {"missing/x.bas", root / "missing/x.bas"},
    };
    for (const auto& c : cases) {
        const auto followed = FollowLinks(root / c.Given);
        ASSERT_TRUE(followed) << c.Given << ": " << followed.Why();
        EXPECT_EQ(*followed, c.Followed) << c.Given;
    }
    const auto loop = FollowLinks(root / "loop1");
    ASSERT_FALSE(loop);
    // The reason is the system's text for ELOOP, so a link loop reads the same as when opening the
    // file fails for it.
    EXPECT_EQ(loop.Why(), std::error_code(ELOOP, std::generic_category()).message());
}

// Only what nothing can be renamed over is written in place: a regular file
// under /dev (a tmpfs at /dev/shm, say) is replaced like any other.
TEST(InPlace, OnlyDevicesPipesAndStandardStreams)
{
    TempFolder folder;
    WriteFileBytes(folder / "file.bas", "x");
    EXPECT_FALSE(filecalls::IsWrittenInPlace(folder / "file.bas"));
    EXPECT_FALSE(filecalls::IsWrittenInPlace(folder.Path()));
    // A missing file is not written in place: it can be created beside its destination and
    // renamed.
    EXPECT_FALSE(filecalls::IsWrittenInPlace(folder / "missing.bas"));
    EXPECT_TRUE(filecalls::IsWrittenInPlace("/dev/null"));
    // The answer must be yes whatever standard output is at the moment, also when the test's
    // output is redirected to a regular file.
    EXPECT_TRUE(filecalls::IsWrittenInPlace("/dev/stdout"));
    EXPECT_TRUE(filecalls::IsWrittenInPlace("/proc/self/fd/1"));
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0) {
        // The process number keeps test runs going on at the same time from using one another's
        // file in this shared folder.
        const auto file = shm / ("divevavavozo-inplace-" + std::to_string(::getpid()) + ".bas");
        WriteFileBytes(file, "x");
        EXPECT_FALSE(filecalls::IsWrittenInPlace(file));
        std::filesystem::remove(file);
    }
}

// Only a large regular file is held across the rename that replaces it: a
// link is replaced itself, a FIFO put there meanwhile is never waited on,
// and a small file is freed sooner than a thread starts.
TEST(HoldReplaced, OnlyALargeRegularFileAndNeverWaits)
{
    TempFolder folder;
    // Exactly 4 MiB, the smallest size that is held. The next file is one byte shorter and must
    // not be.
    WriteFileBytes(folder / "file.bas", std::string(std::size_t{4} << 20, 'x'));
    WriteFileBytes(folder / "small.bas", std::string((std::size_t{4} << 20) - 1, 'x'));
    std::filesystem::create_symlink(folder / "file.bas", folder / "link.bas");
    const std::string fifo = folder / "pipe.bas";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The result is a descriptor, or -1 for a file that is not held. Opening a FIFO for reading
    // normally waits for a writer, and none comes here, so a call that waited would hang the test.
    for (const char* name : {"link.bas", "pipe.bas", "missing.bas", ".", "small.bas"})
        EXPECT_EQ(filecalls::HoldReplaced(folder / name), -1) << name;
    const int held = filecalls::HoldReplaced(folder / "file.bas");
    ASSERT_GE(held, 0);
    // Renamed over, it can still be read where it is held, until it is let go.
    WriteFileBytes(folder / "new.bas", "y");
    // The rename takes the name from the old file, but its content lives on while a descriptor is
    // open on it. This is why the read below still finds the x.
    ASSERT_TRUE(filecalls::RenameOver(folder / "new.bas", folder / "file.bas"));
    char kept = 0;
    EXPECT_EQ(::read(held, &kept, 1), 1);
    EXPECT_EQ(kept, 'x');
    // Takes over the descriptor, so the test neither closes nor uses it afterwards.
    filecalls::CloseBeside(held);
    EXPECT_EQ(ReadFileBytes(folder / "file.bas"), "y");
}

// A destination that nothing can be renamed over gets the text in place and
// stays what it was.
TEST(InPlace, DeviceAndFifoGetTheTextAndStay)
{
    TempFolder folder;
    const auto bytes = ElfWriter().Text(0x9D000000, {1, 2}).Function("f", 0x9D000000).Build();
    const auto source = folder / "obj.elf";
    WriteFileBytes(source, std::string(bytes.begin(), bytes.end()));

    FakePlatform platform;
    EXPECT_EQ(ConversionRun(ConversionMode::Join, ChosenFiles{source, "/dev/null", "obj"}, platform.Seams()).Outcome,
              RunOutcome::Converted);
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    // Had the run renamed a file over it, this would no longer be a character device.
    EXPECT_TRUE(S_ISCHR(null.st_mode));

    // Open for reading and writing, so that neither end waits for the other.
    const std::string fifo = folder / "pipe.bas";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the run and kept open, so the bytes stay in the pipe after the writer has
    // closed its end. O_NONBLOCK makes the read below fail at once, not hang, if nothing was
    // written.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ConversionRun(ConversionMode::Join, ChosenFiles{source, fifo, "obj"}, platform.Seams()).Outcome,
              RunOutcome::Converted);
    // The text of this two-word function is far shorter than 4096 bytes, so one read is enough.
    char text[4096];
    const auto count = ::read(reader, text, sizeof text);
    ::close(reader);
    ASSERT_GT(count, 0);
    EXPECT_NE(std::string(text, static_cast<std::size_t>(count)).find("CFunction f\r\n    00000000\r\n"),
              std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A byte that is not UTF-8 (a Latin-1 file name under an 8-bit locale) is
// one "?", and every byte after it stays.
struct InvalidBytesCase {
    const char* Locale;
    // Raw bytes, in these cases with at least one that is not valid UTF-8.
    std::string Utf8;
    std::string Expected;
};

class InvalidBytes : public ::testing::TestWithParam<InvalidBytesCase> {};

TEST_P(InvalidBytes, EachBecomesOneQuestionMarkAndTheRestIsKept)
{
    LocaleGuard locale(GetParam().Locale);
    if (!locale.Active()) {
        ASSERT_FALSE(LocalesRequired()) << GetParam().Locale << " is missing from the tests' LOCPATH";
        GTEST_SKIP() << "no " << GetParam().Locale << " locale on this machine";
    }
    EXPECT_EQ(Encoded(GetParam().Utf8), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidBytes,
    ::testing::Values(InvalidBytesCase{"C", "CFunction caf\xE9\r\n    0000002C", "CFunction caf?\r\n    0000002C"},
                      InvalidBytesCase{"C", "\xE9\xE9x\xFF", "??x?"},
                      InvalidBytesCase{"C", "a\xE2\x82" "b\xC3", "a??b?"},
                      InvalidBytesCase{"C", "\xC0\xAF \xED\xA0\x80.", "?? ???."},
                      InvalidBytesCase{"en_US.ISO-8859-1", "CFunction caf\xE9\r\n    0000002C",
                                       "CFunction caf?\r\n    0000002C"},
                      InvalidBytesCase{"en_US.ISO-8859-1", "\xC3\xA9\xE9\xC3\xA9 \xE2\x82\xAC\xE2\x82!",
                                       "\xE9?\xE9 ??" "?!"}));

TEST(CodePage, LongTextIsEncodedWhole)
{
    LocaleGuard c("C");
    std::string text(3'000'000, 'a');
    // The two bytes of one character are the last of the first 1048576 and the first of the rest.
    // An encoder that treats each piece alone would see two broken halves and write two question
    // marks.
    text[1'048'575] = '\xC3'; // a character across the first piece's end
    text[1'048'576] = '\xA9';
    // One byte shorter than the input, as two bytes become one.
    const std::string expected = text.substr(0, 1'048'575) + "?" + text.substr(1'048'577);
    EXPECT_EQ(Encoded(text), expected);
}

// A name as GCC writes it, in UTF-8, reaches the clipboard as it is and the
// file in the code page, whatever that is.
TEST(CodePage, SymbolNamesReachTheFileInTheCodePage)
{
    const struct {
        const char* Locale;
        // What the file must hold. The clipboard check below has no such field because its text is
        // the same in both locales.
        std::string InFile;
    } cases[] = {{"C", "CFunction caf?\r\n"}, {"C.UTF-8", "CFunction caf\xC3\xA9\r\n"}};
    for (const auto& c : cases) {
        // Must live until the run is over, since the file is encoded by the locale in force while
        // it is written.
        LocaleGuard locale(c.Locale);
        if (!locale.Active()) {
            ASSERT_FALSE(LocalesRequired()) << c.Locale << " is not installed";
            GTEST_SKIP() << "no " << c.Locale << " locale on this machine";
        }
        TempFolder folder;
        const auto bytes = ElfWriter().Text(0x9D000000, {1}).Function("caf\xC3\xA9", 0x9D000000).Build();
        const auto source = folder / "obj.elf";
        WriteFileBytes(source, std::string(bytes.begin(), bytes.end()));
        FakePlatform platform;
        ConversionRun(ConversionMode::Join, ChosenFiles{source, folder / "obj.bas", "obj"}, platform.Seams());
        EXPECT_NE(platform.Clip.Text->find("CFunction caf\xC3\xA9\r\n"), std::string::npos) << c.Locale;
        EXPECT_NE(ReadFileBytes(folder / "obj.bas").find(c.InFile), std::string::npos) << c.Locale;
    }
}

} // namespace
} // namespace divevavavozo
