#pragma once

// Runs a conversion over bytes in memory with recording seams.

#include "engine/run.h"
#include "tests/support/fakes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo::testing {

struct Converted {
    RunReport Report;
    std::vector<std::string> Listing;
    std::optional<std::string> Clipboard;
};

inline Converted Convert(const std::vector<std::uint8_t>& bytes, ConversionMode mode, const ChosenFiles& files)
{
    FakePlatform platform;
    Converted converted;
    converted.Report = ConvertSourceBytes(bytes, mode, files, platform.Seams());
    converted.Listing = platform.Listing.Lines;
    converted.Clipboard = platform.Clip.Text;
    return converted;
}

inline Converted Convert(const std::vector<std::uint8_t>& bytes, ConversionMode mode, std::string baseName = "demo")
{
    return Convert(bytes, mode, ChosenFiles{"obj.elf", "", std::move(baseName)});
}

// The lines, each followed by CR LF, as the output text holds them.
inline std::string CrLfText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace divevavavozo::testing
