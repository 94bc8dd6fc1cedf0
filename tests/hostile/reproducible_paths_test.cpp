// Real files through the whole run: UTF-8 names outside ASCII, and runs
// that must give the same bytes.

#include "conversion.h"
#include "destinationname.h"
#include "droppingclipboard.h"
#include "elfwriter.h"
#include "fakes.h"
#include "tempfolder.h"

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

TEST(NonAsciiPaths, SourceAndDestinationNamesInUtf8Work)
{
    TempFolder folder;
    fs::create_directory(fs::path(folder / "Grüße"));
    const std::string source = folder / "Grüße/ταυ.elf";
    fs::copy_file(Fixtures + "/sample.elf", source);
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
    const auto body = platform.Clip.Text->substr(platform.Clip.Text->find("\r\n'\r\n"));
    EXPECT_TRUE(written.ends_with(body));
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
    const auto convert = [&](const DateTime& when) {
        FakePlatform platform;
        platform.Time.When = when;
        ConversionRun(GetParam(), {Fixtures + "/calls.elf", destination, "out"}, platform.Seams());
        return ReadFileBytes(destination);
    };
    const DateTime first{2024, 2, 29, 23, 59, 58};
    const std::string once = convert(first);
    const std::string again = convert({2025, 11, 1, 0, 0, 1});
    ASSERT_FALSE(once.empty());

    EXPECT_EQ(StampLineOf(once), "'  File out.bas  written 29-Feb-2024  23:59:58");
    EXPECT_EQ(StampLineOf(again), "'  File out.bas  written 01-Nov-2025  00:00:01");
    EXPECT_EQ(once.substr(StampLineOf(once).size()), again.substr(StampLineOf(again).size()));
    EXPECT_EQ(convert(first), once) << "with the same clock the very same bytes";
}

INSTANTIATE_TEST_SUITE_P(Modes, SecondRun, ::testing::Values(ConversionMode::Join, ConversionMode::Merge),
                         [](const auto& info) { return info.param == ConversionMode::Join ? "Join" : "Merge"; });

// A text of several megabytes, so that streaming passes it on in pieces.
testing::Bytes LargeObject()
{
    constexpr std::uint32_t base = 0x9D000000;
    std::vector<std::uint32_t> words(400'000);
    testing::ElfWriter writer;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto address = base + static_cast<std::uint32_t>(4 * i);
        words[i] = i % 7 == 0 ? 0x0C000000u | ((address & 0x0FFFFFFFu) >> 2) : static_cast<std::uint32_t>(i);
        if (i % 1000 == 3)
            writer.Function("f" + std::to_string(i), address);
    }
    return writer.Text(base, words).Build();
}

// Takes the text in pieces, as the command line's standard output does.
class PieceClipboard final : public Clipboard {
public:
    void SetText(std::string_view) override { ++WholeTexts; }
    bool TakesPieces() const override { return true; }
    void AddPiece(std::string_view utf8) override
    {
        Text += utf8;
        ++Pieces;
    }

    std::string Text;
    int Pieces = 0;
    int WholeTexts = 0;
};

class StreamedFile : public ::testing::TestWithParam<ConversionMode> {
protected:
    StreamedFile()
    {
        const auto object = LargeObject();
        testing::WriteFileBytes(source, std::string(object.begin(), object.end()));
    }

    TempFolder folder;
    const std::string source = folder / "large.elf";
};

TEST_P(StreamedFile, HoldsTheSameBytesAsTheWholeText)
{
    FakePlatform whole;
    ConversionRun(GetParam(), {source, folder / "whole.bas", "large"}, whole.Seams());
    FakePlatform streaming;
    testing::DroppingClipboard dropping;
    const auto report =
        ConversionRun(GetParam(), {source, folder / "streamed.bas", "large"}, {streaming.Listing, dropping, streaming.Time});

    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    ASSERT_TRUE(whole.Clip.Text);
    ASSERT_GT(whole.Clip.Text->size(), 3u << 20);
    const std::string streamed = ReadFileBytes(folder / "streamed.bas");
    EXPECT_TRUE(streamed == *whole.Clip.Text) << "the streamed file differs from the whole text";
    EXPECT_TRUE(ReadFileBytes(folder / "whole.bas") == streamed);
    // Past the line naming the destination, the listing does not depend on where the text goes.
    ASSERT_EQ(streaming.Listing.Lines.size(), whole.Listing.Lines.size());
    EXPECT_TRUE(std::equal(whole.Listing.Lines.begin() + 2, whole.Listing.Lines.end(),
                           streaming.Listing.Lines.begin() + 2));
}

TEST_P(StreamedFile, ClipboardTakingPiecesGetsTheWholeTextInOrder)
{
    FakePlatform whole;
    ConversionRun(GetParam(), {source, "", "large"}, whole.Seams());
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "and a file" : "clipboard only");
        FakePlatform streaming;
        PieceClipboard pieces;
        const std::string destination = withFile ? folder / "streamed.bas" : std::string();
        const auto report =
            ConversionRun(GetParam(), {source, destination, "large"}, {streaming.Listing, pieces, streaming.Time});

        EXPECT_EQ(report.Outcome, RunOutcome::Converted);
        ASSERT_TRUE(whole.Clip.Text);
        EXPECT_TRUE(pieces.Text == *whole.Clip.Text) << "the pieces differ from the whole text";
        EXPECT_GT(pieces.Pieces, 1);
        EXPECT_EQ(pieces.WholeTexts, 0);
        if (withFile) {
            EXPECT_TRUE(ReadFileBytes(folder / "streamed.bas") == pieces.Text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamedFile, ::testing::Values(ConversionMode::Join, ConversionMode::Merge),
                         [](const auto& info) { return info.param == ConversionMode::Join ? "Join" : "Merge"; });

} // namespace
} // namespace divevavavozo
