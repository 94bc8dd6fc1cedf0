// A text of megabytes travels to its sinks in pieces; every sink gets the
// same bytes.

#include "tests/support/elfwriter.h"
#include "tests/support/fakes.h"
#include "engine/run.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace divevavavozo {
namespace {

using testing::FakePlatform;
using testing::ReadFileBytes;
using testing::TempFolder;

// A text of several megabytes, so that streaming passes it on in pieces.
testing::Bytes LargeObject()
{
    constexpr std::uint32_t base = 0x9D000000;
    // 400,000 words take nine characters each in the text, eight digits and a space, so the text
    // reaches at least 3.6 million bytes, above the 3 MiB the test below asks for.
    std::vector<std::uint32_t> words(400'000);
    testing::ElfWriter writer;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto address = base + static_cast<std::uint32_t>(4 * i);
        // Every seventh word carries its own address: for i = 7 it is 0x9D00001C, which gives
        // 0x0D00001C >> 2 = 0x03400007 and the word 0x0F400007. The mask and the shift leave 26
        // bits, so the upper six stay as set.
        words[i] = i % 7 == 0 ? 0x0C000000u | ((address & 0x0FFFFFFFu) >> 2) : static_cast<std::uint32_t>(i);
        // This makes 400 functions, at the indexes 3, 1003 and so on to 399003.
        if (i % 1000 == 3)
            writer.Function("f" + std::to_string(i), address);
    }
    return writer.Text(base, words).Build();
}

class StreamedFile : public ::testing::TestWithParam<ConversionMode> {
protected:
    StreamedFile()
    {
        const auto object = LargeObject();
        testing::WriteFileBytes(source, std::string(object.begin(), object.end()));
    }

    // Declared before source, whose path is built from it; the constructor then writes the file
    // anew for each test.
    TempFolder folder;
    const std::string source = folder / "large.elf";
};

TEST_P(StreamedFile, WithoutAClipboardHoldsTheSameBytesAsTheClipboardGets)
{
    FakePlatform whole;
    // Both runs pass the base name large, which the stamp line shows; only then can texts for two
    // different paths be equal.
    ConversionRun(GetParam(), {source, folder / "whole.bas", "large"}, whole.Seams());
    FakePlatform streaming;
    const auto report = ConversionRun(GetParam(), {source, folder / "streamed.bas", "large"}, streaming.WithoutClipboard());

    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    ASSERT_TRUE(whole.Clip.Text);
    ASSERT_GT(whole.Clip.Text->size(), 3u << 20);
    const std::string streamed = ReadFileBytes(folder / "streamed.bas");
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print megabytes on a difference.
    EXPECT_TRUE(streamed == *whole.Clip.Text) << "the streamed file differs from the whole text";
    EXPECT_TRUE(ReadFileBytes(folder / "whole.bas") == streamed);
    // Past the line naming the destination, the listing does not depend on where the text goes.
    ASSERT_EQ(streaming.Listing.Lines.size(), whole.Listing.Lines.size());
    EXPECT_TRUE(std::equal(whole.Listing.Lines.begin() + 2, whole.Listing.Lines.end(),
                           streaming.Listing.Lines.begin() + 2));
}

TEST_P(StreamedFile, ClipboardGetsTheWholeTextInPiecesWithOrWithoutAFile)
{
    FakePlatform alone;
    ConversionRun(GetParam(), {source, "", "large"}, alone.Seams());
    FakePlatform withFile;
    const auto report = ConversionRun(GetParam(), {source, folder / "streamed.bas", "large"}, withFile.Seams());

    EXPECT_EQ(report.Outcome, RunOutcome::Converted);
    ASSERT_TRUE(alone.Clip.Text);
    ASSERT_TRUE(withFile.Clip.Text);
    // More than one piece proves that the text was streamed to the clipboard and not handed over
    // whole.
    EXPECT_GT(alone.Clip.Pieces, 1);
    EXPECT_TRUE(*withFile.Clip.Text == *alone.Clip.Text) << "the clipboard's text depends on the file";
    EXPECT_TRUE(ReadFileBytes(folder / "streamed.bas") == *alone.Clip.Text);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamedFile, ::testing::Values(ConversionMode::Join, ConversionMode::Merge),
                         [](const auto& info) { return info.param == ConversionMode::Join ? "Join" : "Merge"; });

} // namespace
} // namespace divevavavozo
