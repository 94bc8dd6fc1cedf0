#include "engine/text/outputtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace divevavavozo {
namespace {

class PieceSizesSink final : public TextSink {
public:
    void Take(std::string_view piece) override
    {
        Text += piece;
        Sizes.push_back(piece.size());
    }
    std::string Text;
    std::vector<std::size_t> Sizes;
};

// A small text must stay in small pieces, so that its writer can fill one
// buffer again and again; a large one goes on in large pieces after them.
TEST(OutputText, AWholeTextStartsInSmallPiecesThenGoesOnInLargeOnes)
{
    PieceSizesSink sink;
    OutputText output(sink, WholeTextPieces);
    std::string expected;
    for (int line = 0; expected.size() < 3 * TextPieceSize; ++line) {
        const std::string text = "    " + std::to_string(line) + std::string(line % 97, 'x') + "\r\n";
        output.Append(text);
        expected += text;
    }
    output.Finish();
    EXPECT_EQ(sink.Text, expected);
    std::uint64_t passed = 0;
    for (std::size_t i = 0; i + 1 < sink.Sizes.size(); ++i) {
        const bool early = passed < EarlyPiecesUpTo;
        EXPECT_GE(sink.Sizes[i], early ? EarlyPieceSize : TextPieceSize) << "piece " << i;
        EXPECT_LE(sink.Sizes[i], (early ? EarlyPieceSize : TextPieceSize) + OutputText::MaxRoom) << "piece " << i;
        passed += sink.Sizes[i];
    }
    EXPECT_GE(passed, EarlyPiecesUpTo + TextPieceSize);
}

} // namespace
} // namespace divevavavozo
