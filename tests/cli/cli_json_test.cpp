// The command line's diagnostics as JSON, and many diagnostics beside the
// text.

#include "tests/cli/clitest.h"
#include "tests/support/elfwriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace divevavavozo::testing::cli;

// For editors and CI: one JSON array of the diagnostics, with their parts.
TEST_F(Cli, DiagnosticsAsJson)
{
    const auto result = Run("--diagnostics-format=json " + Fixture("frames.elf"));
    EXPECT_EQ(result.Status, 0);
    ASSERT_TRUE(result.Err.ends_with("]\n")) << result.Err;
    const auto diagnostics = nlohmann::json::parse(result.Err);
    ASSERT_EQ(diagnostics.size(), 3u) << result.Err;
    const auto& address = diagnostics[0];
    EXPECT_EQ(address["level"], "warning");
    EXPECT_EQ(address["kind"], "section-address");
    EXPECT_EQ(address["file"], Fixtures + "/frames.elf");
    EXPECT_EQ(address["function"], "lcd_frames");
    EXPECT_EQ(address["address"], "9D000000");
    EXPECT_EQ(address["word"], "3C039D01");
    EXPECT_EQ(address["message"], "lcd_frames writes frames_drawn, a variable in .bss (the word 3C039D01 at "
                                  "9D000000), which does not travel with the block, and the address does not move "
                                  "with it");
    EXPECT_EQ(address["fix"], "keep the value in a local variable, or pass it in from BASIC by reference");
    EXPECT_TRUE(address["line"].is_null());
    EXPECT_EQ(diagnostics[1]["kind"], "cannot-run");
    EXPECT_EQ(diagnostics[1]["function"], "lcd_flip");
    EXPECT_EQ(diagnostics[2]["kind"], "summary");
    EXPECT_EQ(diagnostics[2]["functions"], (nlohmann::json{"lcd_frames", "lcd_flip"}));
    const auto note = nlohmann::json::parse(Run("--diagnostics-format=json " + Fixture("crossblock.elf")).Err);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0]["level"], "note");
    EXPECT_EQ(note[0]["kind"], "helper-opens");
    const auto clean = Run("--diagnostics-format=json -m merge " + Fixture("crossblock.elf"));
    EXPECT_EQ(clean.Err, "[]\n");
}

// An object of `functions` functions that each build an address where .text
// lies: a warning each.
std::string ObjectOfAWarningAFunction(const std::filesystem::path& object, std::size_t functions)
{
    constexpr std::uint32_t Text = 0x9D000000;
    divevavavozo::testing::ElfWriter writer;
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < functions; ++i) {
        words.insert(words.end(), {0x3C029D00, 0x03E00008, 0, 0});
        writer.Function("f" + std::to_string(i), Text + static_cast<std::uint32_t>(16 * i));
    }
    const auto bytes = writer.Text(Text, words).Build();
    WriteFileBytes(object, std::string(bytes.begin(), bytes.end()));
    return object.string();
}

// Written as they come, in pieces once they are many: still one array, one
// element for each line the text gives, and after the listing, whole, when
// that shares standard error with it.
TEST_F(Cli, ManyDiagnosticsAsOneJsonArray)
{
    // Far more warnings than one piece of JSON.
    constexpr std::size_t Functions = 2000;
    const std::string object = ObjectOfAWarningAFunction(folder / "many.elf", Functions);
    const std::string output = " -o " + Quoted(folder / "many.bas") + " ";

    const auto text = Run(output + Quoted(object));
    const auto lines = static_cast<std::size_t>(std::count(text.Err.begin(), text.Err.end(), '\n'));
    ASSERT_GT(lines, Functions);
    const auto json = Run("--diagnostics-format=json" + output + Quoted(object));
    ASSERT_GT(json.Err.size(), std::size_t{1} << 17);
    const auto diagnostics = nlohmann::json::parse(json.Err);
    ASSERT_EQ(diagnostics.size(), lines);
    EXPECT_NE(text.Err.find(diagnostics[Functions / 2]["message"].get<std::string>()), std::string::npos);
    EXPECT_EQ(diagnostics.back()["kind"], "summary");

    const auto listed = Run("-l --diagnostics-format=json" + output + Quoted(object));
    ASSERT_GT(listed.Err.size(), json.Err.size());
    EXPECT_TRUE(listed.Err.ends_with("\n" + json.Err)) << "the listing broke into the JSON array";
}

// The warnings come after the whole text where it goes to standard output,
// which standard error may share, and the same beside a file, where those of
// a large text are told while it is written.
class CliWarningsBesideTheText : public Cli, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CliWarningsBesideTheText, FollowItOnOneStreamAndComeAlikeBesideAFile)
{
    const std::size_t functions = GetParam();
    const std::string object = ObjectOfAWarningAFunction(folder / "many.elf", functions);
    const auto toFile = Run("-o " + Quoted(folder / "many.bas") + " " + Quoted(object));
    ASSERT_EQ(toFile.Status, 0) << toFile.Err;
    ASSERT_GT(static_cast<std::size_t>(std::count(toFile.Err.begin(), toFile.Err.end(), '\n')), functions);
    const auto oneStream = divevavavozo::testing::RunCommand(
        "(" + Epoch + Quoted(DIVEVAVAVOZO_CLI) + " -n many " + Quoted(object) + " 2>&1)", folder / "both",
        folder / "stderr");
    ASSERT_EQ(oneStream.Status, 0) << oneStream.Err;
    EXPECT_TRUE(oneStream.Out == ReadFileBytes(folder / "many.bas") + toFile.Err)
        << "the warnings broke into the text, or came otherwise than beside the file";
}

// A text of one piece; one of several, whose warnings are many.
INSTANTIATE_TEST_SUITE_P(Sizes, CliWarningsBesideTheText, ::testing::Values(std::size_t{20}, std::size_t{20000}));

// A refusal is a diagnostic like the rest: its kind, and the object as its
// file rather than in its message.
TEST_F(Cli, RefusalsAsJsonNameTheirKindAndFile)
{
    const std::string damaged = folder / "damaged.elf";
    WriteFileBytes(damaged, ReadFileBytes(Fixtures + "/frames.elf").substr(0, 100));
    const auto refused = Run("--diagnostics-format=json " + Quoted(damaged));
    EXPECT_EQ(refused.Status, 1);
    const auto damage = nlohmann::json::parse(refused.Err);
    ASSERT_EQ(damage.size(), 1u) << refused.Err;
    EXPECT_EQ(damage[0]["level"], "error");
    EXPECT_EQ(damage[0]["kind"], "damaged");
    EXPECT_EQ(damage[0]["file"], damaged);
    EXPECT_EQ(damage[0]["message"], "the object is damaged: its section header table lies outside the file (offset "
                                    "0x398, size 0x190, in a file of 0x64 bytes)");
    const auto text = Run(Quoted(damaged));
    EXPECT_EQ(text.Err, "divevavavozo-cli: " + damaged +
                            ": error: the object is damaged: its section header table lies outside the file (offset "
                            "0x398, size 0x190, in a file of 0x64 bytes)\n");

    const auto unlinked = nlohmann::json::parse(Run("--diagnostics-format=json " + Fixture("unlinked.o")).Err);
    ASSERT_EQ(unlinked.size(), 1u);
    EXPECT_EQ(unlinked[0]["kind"], "not-linked");
    EXPECT_EQ(unlinked[0]["file"], Fixtures + "/unlinked.o");
    EXPECT_EQ(unlinked[0]["fix"], "link it, for example with mipsel-linux-gnu-gcc -nostdlib -static -Wl,-q "
                                  "-Wl,-Ttext=0x9D000000 -Wl,-e,main -o prog.elf prog.o -lgcc");
    const auto missing = nlohmann::json::parse(Run("--diagnostics-format=json " + Quoted(folder / "none.elf")).Err);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]["kind"], "cannot-read");
    EXPECT_EQ(missing[0]["file"], folder / "none.elf");
}

} // namespace
