// The source lines of diagnostics, from the line table of an object built
// with -g.

#include "engine/elf/elfscan.h"
#include "engine/elf/sourcelines.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace divevavavozo {
namespace {

// An object's bytes together with what the scan found in them; AttachSourceLines takes both.
struct Object {
    std::vector<std::uint8_t> Bytes;
    ElfScanResult Scan;
};

Object Load(const std::string& name)
{
    const std::string text = testing::ReadFileBytes(std::string(DIVEVAVAVOZO_FIXTURES) + "/" + name);
    Object object{{text.begin(), text.end()}, {}};
    auto scan = ScanElf(object.Bytes, name);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed scan is recorded
    // here, and the check below leaves Scan empty instead of reading a missing result.
    EXPECT_TRUE(scan.Result.has_value());
    if (scan.Result)
        object.Scan = std::move(*scan.Result);
    return object;
}

Diagnostic At(std::uint32_t address)
{
    Diagnostic diagnostic{DiagnosticKind::SectionAddress, "frames builds an address in .bss", {}};
    diagnostic.Address = Word(address);
    return diagnostic;
}

TEST(SourceLines, AWordOfCodeGetsTheLineItCameFrom)
{
    // Whether line tables can be read depends on the build, so without that the test is skipped
    // and does not fail.
    if (!ReadsSourceLines())
        GTEST_SKIP() << "this build reads no line tables";
    const Object object = Load("lines.elf");
    EXPECT_TRUE(object.Scan.HasLineTable);
    // frames (lines.c:10 reads frames_drawn), main's return (its closing brace, line 16),
    // an address outside the code and a diagnostic of no address.
    Diagnostics diagnostics{At(0x9D000000), At(0x9D000010), At(0x80000000), {DiagnosticKind::Summary, "no address"}};
    // Fills in the diagnostics in place; their order stays, so the indexes below match the list
    // above.
    AttachSourceLines(object.Bytes, object.Scan, diagnostics);
    EXPECT_EQ(diagnostics[0].SourceFile, "lines.c");
    EXPECT_EQ(diagnostics[0].SourceLine, 10u);
    EXPECT_EQ(diagnostics[1].SourceFile, "lines.c");
    EXPECT_EQ(diagnostics[1].SourceLine, 16u);
    for (std::size_t i : {2, 3}) {
        EXPECT_TRUE(diagnostics[i].SourceFile.empty()) << i;
        EXPECT_EQ(diagnostics[i].SourceLine, 0u) << i;
    }
    EXPECT_EQ(DiagnosticListingLine(diagnostics[0]), "'  lines.c:10: warning: frames builds an address in .bss");
}

TEST(SourceLines, AnObjectWithoutALineTableGivesNone)
{
    const Object object = Load("sample.elf");
    EXPECT_FALSE(object.Scan.HasLineTable);
    Diagnostics diagnostics{At(0x9D000000)};
    AttachSourceLines(object.Bytes, object.Scan, diagnostics);
    EXPECT_EQ(diagnostics[0].SourceLine, 0u);
}

} // namespace
} // namespace divevavavozo
