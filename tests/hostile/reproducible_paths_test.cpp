// Real files through the whole run: UTF-8 names outside ASCII, and runs
// that must give the same bytes.

#include "engine/run.h"
#include "engine/delivery/destinationname.h"
#include "tests/support/elfwriter.h"
#include "tests/support/fakes.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace divevavavozo {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::ReadFileBytes;
using testing::TempFolder;

const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;

// The run takes and gives back names as UTF-8: the listing must repeat the very letters passed in,
// from three scripts.
TEST(NonAsciiPaths, SourceAndDestinationNamesInUtf8Work)
{
    TempFolder folder;
    fs::create_directory(fs::path(folder / "Grüße"));
    const std::string source = folder / "Grüße/ταυ.elf";
    fs::copy_file(Fixtures + "/crossblock.elf", source);
    // The name has no extension here; the listing and the file below expect the .bas that
    // NameDestination adds.
    const auto chosen = NameDestination(folder / "выход");

    FakePlatform platform;
    const auto report =
        ConversionRun(ConversionMode::Join, {source, chosen.DestinationPath, chosen.BaseName}, platform.Seams());
    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    EXPECT_EQ(platform.Listing.Lines[0], "'  processing " + source);
    EXPECT_EQ(platform.Listing.Lines[1], "'  saving to  " + folder / "выход.bas");
    ASSERT_TRUE(platform.Clip.Text);
    EXPECT_TRUE(platform.Clip.Text->starts_with("'  File выход.bas  written ")) << *platform.Clip.Text;
    // The file holds the text in the locale's code page, which may lack the
    // Cyrillic letters; what follows the stamp line is ASCII in Join.
    const std::string written = ReadFileBytes(folder / "выход.bas");
    // Skips the stamp line, which holds the Cyrillic name. Without the marker find gives npos and
    // substr throws, so the comparison can't pass on an empty body.
    const auto body = platform.Clip.Text->substr(platform.Clip.Text->find("\r\n'\r\n"));
    EXPECT_TRUE(written.ends_with(body));
    // The two entries are the folder Grüße and выход.bas; the iterator doesn't descend, so the
    // source isn't counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2) << "no temporary file is left";
}

std::string StampLineOf(const std::string& text)
{
    return text.substr(0, text.find("\r\n"));
}

class SecondRun : public ::testing::TestWithParam<ConversionMode> {};

TEST_P(SecondRun, GivesTheSameBytesApartFromTheStampTime)
{
    TempFolder folder;
    const std::string destination = folder / "out.bas";
    // Each call gets a new platform, so only the clock differs between runs, and overwrites the
    // same destination.
    const auto convert = [&](const DateTime& when) {
        FakePlatform platform;
        platform.Time.When = when;
        ConversionRun(GetParam(), {Fixtures + "/calls.elf", destination, "out"}, platform.Seams());
        return ReadFileBytes(destination);
    };
    // The last seconds of a leap day and, in the next run, a one-digit day just past midnight
    // check the padding of the stamp.
    const DateTime first{2024, 2, 29, 23, 59, 58};
    const std::string once = convert(first);
    const std::string again = convert({2025, 11, 1, 0, 0, 1});
    ASSERT_FALSE(once.empty());

    EXPECT_EQ(StampLineOf(once), "'  File out.bas  written 29-Feb-2024  23:59:58");
    EXPECT_EQ(StampLineOf(again), "'  File out.bas  written 01-Nov-2025  00:00:01");
    EXPECT_EQ(once.substr(StampLineOf(once).size()), again.substr(StampLineOf(again).size()));
    // The file held the other run's text in between, so this also shows that nothing of it carries
    // over.
    EXPECT_EQ(convert(first), once) << "with the same clock the very same bytes";
}

INSTANTIATE_TEST_SUITE_P(Modes, SecondRun, ::testing::Values(ConversionMode::Join, ConversionMode::Merge),
                         [](const auto& info) { return info.param == ConversionMode::Join ? "Join" : "Merge"; });

} // namespace
} // namespace divevavavozo
