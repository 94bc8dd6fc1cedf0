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

// `count` pieces of `size` bytes, each of its own letter, so that a piece
// out of order shows.
std::vector<std::string> Lettered(std::size_t count, std::size_t size)
{
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < count; ++i)
        pieces.emplace_back(size, static_cast<char>('a' + i % 26));
    return pieces;
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

class WrittenPieces : public testing::TestWithParam<PieceCase> {};

// Early pieces are written as they come, a lone later one waits for the
// writer's end, and the others for a thread: each still arrives once, in
// order.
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
                                         PieceCase{"ManyHanded", {"a", "bb", "ccc", "dddd", "eeeee", "f"}, true},
                                         PieceCase{"EarlyThenQueuedHanded",
                                                   Joined(Lettered(9, EarlyPieceSize), {"end"}), true},
                                         PieceCase{"EarlyThenOneLaterCopied",
                                                   Joined(Lettered(8, EarlyPieceSize), {"end"}), false},
                                         PieceCase{"LargeFirstHanded", Lettered(3, EarlyPiecesUpTo + 1), true},
                                         PieceCase{"LargeFirstCopied", Lettered(3, EarlyPiecesUpTo + 1), false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct FailedCase {
    int Pieces;
    std::size_t Size;
};

class FailedPieces : public testing::TestWithParam<FailedCase> {};

// However many pieces there were, and whoever wrote them, the first
// failure's errno is what the writer's end gives, and nothing is written
// after it.
TEST_P(FailedPieces, AreToldAtTheEnd)
{
    int calls = 0;
    PieceWriter writer([&](std::string_view) {
        ++calls;
        errno = ENOSPC;
        return false;
    });
    for (const auto& piece : Lettered(static_cast<std::size_t>(GetParam().Pieces), GetParam().Size))
        writer.Write(piece);
    EXPECT_EQ(writer.Stop(), ENOSPC);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(PieceWriter, FailedPieces,
                         testing::Values(FailedCase{1, 5}, FailedCase{2, 5}, FailedCase{7, 5},
                                         FailedCase{4, EarlyPiecesUpTo + 1}));

} // namespace
} // namespace divevavavozo
