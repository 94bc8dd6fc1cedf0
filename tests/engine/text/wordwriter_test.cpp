// The printer from views alone: no object, no instruction set.

#include "engine/text/wordwriter.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

using testing::RecordingClipboard;
using testing::RecordingListing;

// Ten words of code, 0x11111111 times their index, little-endian.
constexpr std::array<std::uint8_t, 40> Code = [] {
    std::array<std::uint8_t, 40> bytes{};
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<std::uint8_t>((0x11111111u * i) >> (8 * b));
    return bytes;
}();

class ListedViews final : public BlockViews {
public:
    explicit ListedViews(std::vector<BlockView> views) : views_(std::move(views)) {}
    std::size_t Count() const override { return views_.size(); }
    BlockView View(std::size_t block) const override { return views_[block]; }

private:
    std::vector<BlockView> views_;
};

std::string Printed(const BlockViews& views, RecordingListing& listing)
{
    RecordingClipboard sink;
    OutputText output(sink);
    WriteBlocks(views, listing, output);
    output.Finish();
    sink.Finish();
    return *sink.Text;
}

TEST(WordWriter, PrintsTheCodeWithItsPatchesThenWhatTravels)
{
    const std::array<WordPatch, 2> patches{{{100 + 1, Word(0x04110005)}, {100 + 9, Word(0x10000001)}}};
    const std::array<Word, 2> appended{Word(0xCAFEF00D), Word(0x0000ABCD)};
    BlockView view;
    view.Name = "lcd_line";
    view.Offset = Word(2);
    view.Code = Code;
    view.CodeStart = 100;
    view.Patches = patches;
    view.Appended = appended;
    RecordingListing listing;
    EXPECT_EQ(Printed(ListedViews({view}), listing),
              "\r\nCFunction lcd_line"
              "\r\n    00000002"
              "\r\n    00000000 04110005 22222222 33333333 44444444 55555555 66666666 77777777 "
              "\r\n    88888888 10000001 CAFEF00D 0000ABCD "
              "\r\nEnd CFunction\r\n");
    EXPECT_EQ(listing.Lines,
              (std::vector<std::string>{"CFunction lcd_line", "    00000002",
                                        "    00000000 04110005 22222222 33333333 44444444 55555555 66666666 77777777 ",
                                        "    88888888 10000001 CAFEF00D 0000ABCD ", "End CFunction"}));
}

TEST(WordWriter, StartsALineAtEachMarkAndNamesTheCommentedOnes)
{
    BlockView merged;
    merged.Name = "lcd";
    merged.Code = std::span(Code).first(16);
    merged.Marks = {{0, false, "main"}, {1, true, "put"}, {3, true, "pos"}, {4, false, "tail"}};
    BlockView second;
    second.Name = "next";
    second.Offset = Word(0);
    second.Code = std::span(Code).subspan(36);
    RecordingListing listing;
    EXPECT_EQ(Printed(ListedViews({merged, second}), listing),
              "\r\nCFunction lcd"
              "\r\n    00000000"
              "\r\n    00000000 "
              "\r\n    'put"
              "\r\n    11111111 22222222 "
              "\r\n    'pos"
              "\r\n    33333333 "
              "\r\nEnd CFunction"
              "\r\n'"
              "\r\nCFunction next"
              "\r\n    00000000"
              "\r\n    99999999 "
              "\r\nEnd CFunction\r\n");
}

} // namespace
} // namespace divevavavozo
