// A program read in pieces while its lines are taken apart behind the reading.

#include "engine/update/basicblocks.h"
#include "engine/update/programreading.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace divevavavozo {
namespace {

using namespace std::string_literals;

// Megabytes of data lines with a block now and then: the buffer grows, and
// so moves, many times while the lines behind are being taken apart.
std::string LargeProgram(std::size_t blocks)
{
    std::string text = "10 PRINT \"HELLO\"\r\n";
    for (std::size_t i = 0; i < blocks; ++i) {
        text += "CFunction block" + std::to_string(i) + "\r\n    00000000\r\n";
        for (std::size_t line = 0; line < 40; ++line)
            text += "    8CA30000 28650004 24020003 0045180A 28620000 0002180B 00031080 00431821 \r\n";
        text += "End CFunction\r\n'\r\n";
    }
    return text;
}

Result<BasicBlocks> ReadInPieces(std::string_view text, std::size_t size, std::string& bytes)
{
    ProgramReading reading;
    for (std::size_t at = 0; at < text.size(); at += size) {
        if (auto added = reading.Add(text.substr(at, size)); !added)
            break;
    }
    if (auto takenApart = reading.TakenApart(); !takenApart)
        return takenApart.Error();
    bytes = std::string(reading.TakeBytes().View());
    return reading.Blocks();
}

TEST(ProgramReading, FindsWhatTheWholeTextFindsAndKeepsEveryByte)
{
    const std::string texts[] = {LargeProgram(1500), LargeProgram(3), "10 A=1\n20 B=2", ""};
    for (const auto& text : texts) {
        const auto whole = FindBlocks(text);
        ASSERT_TRUE(whole) << whole.Why();
        for (const std::size_t size : {std::size_t{1} << 17, std::size_t{4099}, std::size_t{3} << 20}) {
            std::string bytes;
            const auto read = ReadInPieces(text, size, bytes);
            ASSERT_TRUE(read) << read.Why();
            EXPECT_EQ(bytes, text) << size;
            ASSERT_EQ(read->Blocks.size(), whole->Blocks.size()) << size;
            for (std::size_t i = 0; i < whole->Blocks.size(); ++i) {
                EXPECT_EQ(read->Blocks[i].Name, whole->Blocks[i].Name);
                EXPECT_EQ(read->Blocks[i].Start, whole->Blocks[i].Start);
                EXPECT_EQ(read->Blocks[i].End, whole->Blocks[i].End);
                EXPECT_EQ(read->Blocks[i].HeaderLine, whole->Blocks[i].HeaderLine);
            }
            EXPECT_EQ(read->Size, text.size());
        }
    }
}

// The failure of a line read early is the one told, however far the
// reading got before it was noticed, and the reading stops well before the
// end of a program larger than it may run ahead (13 MB).
TEST(ProgramReading, AFaultyLineIsToldAndStopsTheReading)
{
    struct Case {
        std::string Text;
        std::string Why;
        std::size_t Line;
    };
    const std::string large = LargeProgram(4000);
    const Case cases[] = {
        {"10 A=1\r\n20 B\0=2\r\n"s + large, "a NUL byte, which no BASIC text holds", 2},
        {"CFunction open\r\n" + large, "CFunction open has no End CFunction before the next CFunction on line 3", 1},
    };
    for (const auto& c : cases) {
        ProgramReading reading;
        std::size_t added = 0;
        for (std::size_t at = 0; at < c.Text.size(); at += 4096) {
            if (!reading.Add(std::string_view(c.Text).substr(at, 4096)))
                break;
            added += 4096;
        }
        EXPECT_LT(added, c.Text.size()) << "the reading went on to the end";
        const auto takenApart = reading.TakenApart();
        ASSERT_FALSE(takenApart) << c.Why;
        EXPECT_EQ(takenApart.Why(), c.Why);
        EXPECT_EQ(takenApart.Error().Line, c.Line);
    }
}

} // namespace
} // namespace divevavavozo
