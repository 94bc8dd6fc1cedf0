#pragma once

// What the tests of the command line share: a real process of it, run
// through the shell in a folder of the test's own, and the messages that
// several of them expect.

#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

namespace divevavavozo::testing::cli {

using divevavavozo::testing::Quoted;
using divevavavozo::testing::ReadFileBytes;
using divevavavozo::testing::WriteFileBytes;
using Result = CommandResult;

inline const std::string Fixtures = DIVEVAVAVOZO_FIXTURES;
inline const std::string Epoch = "SOURCE_DATE_EPOCH=1425564429 "; // 05-Mar-2015 14:07:09 UTC

class Cli : public ::testing::Test {
protected:
    // `arguments` is shell text; the test builds it from its own paths only.
    // Standard output goes to `out` when given (read back only if it is a
    // file), else to a file of the folder.
    // `pipeFrom`, shell text too, writes the program's standard input.
    Result Run(const std::string& arguments, const std::string& environment = Epoch, std::string out = {},
               const std::string& pipeFrom = {})
    {
        if (out.empty())
            out = folder / "stdout";
        return divevavavozo::testing::RunCommand((pipeFrom.empty() ? "" : pipeFrom + " | ") + environment +
                                                     Quoted(DIVEVAVAVOZO_CLI) + " " + arguments,
                                                 out, folder / "stderr");
    }

    static std::string Fixture(const std::string& name) { return Quoted(Fixtures + "/" + name); }

    // The files in the folder, standard output and error among them.
    std::size_t FileCount() const
    {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++files;
        return files;
    }

    TempFolder folder;
};

// What a Join run of frames.elf says, the object named as `source`: a
// function that reads a global variable, and its caller.
inline std::string Warnings(const std::string& source)
{
    const std::string at = "divevavavozo-cli: " + source + ": ";
    return at +
           "warning: lcd_frames writes frames_drawn, a variable in .bss (the word 3C039D01 at 9D000000), which does "
           "not travel with the block, and the address does not move with it; keep the value in a local variable, or pass it in from BASIC by reference\n" +
           at +
           "warning: lcd_flip cannot run where its block is loaded: it calls lcd_frames, which builds an address in "
           ".bss (a global or static variable); make lcd_frames run where it is loaded first (see its warnings)\n" +
           at + "warning: 2 of 3 functions cannot run where their blocks are loaded: lcd_frames, lcd_flip\n";
}

inline const std::string Warning = Warnings(Fixtures + "/frames.elf");

// What a Join run of crossblock.elf says: its blocks carry what they call,
// so only the helper that opens the first block is noted.
inline std::string CrossblockNote(const std::string& source)
{
    return "divevavavozo-cli: " + source +
           ": note: the 8 words of .text before lcd_pos open its block; its entry point is at offset 00000008\n";
}

inline const std::string TryHelp = "Try 'divevavavozo-cli --help' for more information.\n";

// The text with {F} made the folder and {X} the fixtures.
inline std::string Expand(std::string text, const std::string& folder)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{F}", folder}, {"{X}", Fixtures}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

} // namespace divevavavozo::testing::cli
