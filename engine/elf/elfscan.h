#pragma once

#include "diagnostic.h"
#include "text/hexword.h"

#include <cstdint>
#include <optional>
#include <span>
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

struct ElfScan {
    std::optional<ElfScanResult> Result; // nothing when the object is refused
    Diagnostics Problems;                // warnings, and the refusal's reason
};

// Finds .text and the listed functions. `sourceName` names the file in
// messages.
ElfScan ScanElf(std::span<const std::uint8_t> bytes, std::string_view sourceName);

} // namespace divevavavozo
