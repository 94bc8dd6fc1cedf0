#pragma once

#include "common.h"
#include "diagnostic.h"
#include "hexword.h"
#include "sourcereader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

struct TextSectionInfo {
    HexWord TextAddress;
    std::int64_t TextOffset = 0; // sh_offset read as signed 32-bit
    std::uint32_t TextSize = 0;  // in bytes
};

struct FunctionEntry {
    HexWord Address;
    std::string Name;
};

// Listed functions in symbol-table order; it grows as the object needs.
using FunctionTable = std::vector<FunctionEntry>;

struct ElfScanResult {
    TextSectionInfo Text;
    FunctionTable Functions;
    std::optional<HexWord> MainAddress; // the last listed "main"
};

// Finds .text and the listed functions, writing the "Functions found" lines.
// Gives nothing when the object is refused; the reason is in `problems`,
// which also collects warnings. `sourceName` names the file in messages.
std::optional<ElfScanResult> ScanElf(SourceReader& reader, std::int64_t fileLength, ListingPane& listing,
                                     std::string_view sourceName, Diagnostics& problems);

} // namespace divevavavozo
