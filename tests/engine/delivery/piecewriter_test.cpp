#include "engine/delivery/piecewriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

struct PieceCase {
    const char* Name;
    std::vector<std::string> Pieces;
    bool Handed; // over with their buffers rather than copied
};

class WrittenPieces : public testing::TestWithParam<PieceCase> {};

// A lone piece waits for the writer's end, and the others for a thread: each
// still arrives once, in order.
TEST_P(WrittenPieces, ArriveWholeInOrder)
{
    std::string written;
    PieceWriter writer([&](std::string_view bytes) {
        written += bytes;
        return true;
    });
    std::string expected;
    for (const auto& piece : GetParam().Pieces) {
        expected += piece;
        if (GetParam().Handed) {
            TextBuffer buffer;
            buffer.Assign(piece);
            ASSERT_TRUE(writer.WriteOver(buffer));
        } else {
            ASSERT_TRUE(writer.Write(piece));
        }
    }
    EXPECT_EQ(writer.Stop(), 0);
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(PieceWriter, WrittenPieces,
                         testing::Values(PieceCase{"None", {}, false}, PieceCase{"OneCopied", {"alone"}, false},
                                         PieceCase{"OneHanded", {"alone"}, true},
                                         PieceCase{"TwoCopied", {"first ", "second"}, false},
                                         PieceCase{"ManyHanded", {"a", "bb", "ccc", "dddd", "eeeee", "f"}, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

class FailedPieces : public testing::TestWithParam<int> {};

// However many pieces there were, the first failure's errno is what the
// writer's end gives.
TEST_P(FailedPieces, AreToldAtTheEnd)
{
    PieceWriter writer([](std::string_view) {
        errno = ENOSPC;
        return false;
    });
    for (int i = 0; i < GetParam(); ++i)
        writer.Write("piece");
    EXPECT_EQ(writer.Stop(), ENOSPC);
}

INSTANTIATE_TEST_SUITE_P(PieceWriter, FailedPieces, testing::Values(1, 2, 7));

} // namespace
} // namespace divevavavozo
