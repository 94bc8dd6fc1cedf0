#pragma once

#include "engine/common/diagnostic.h"
#include "engine/common/word.h"
#include "engine/common/wordpatch.h"
#include "engine/elf/relocations.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

struct TextSectionInfo {
    Word TextAddress;
    std::int64_t TextOffset = 0; // sh_offset, an unsigned 32-bit field
    std::uint32_t TextSize = 0;  // in bytes

    // The number of words; a remainder of the size makes one more.
    std::uint64_t Words() const { return (std::uint64_t{TextSize} + 3) / 4; }
    bool Holds(Word address) const { return address.Value() - TextAddress.Value() < TextSize; }
    // Where word `word` of the section lies in the device's memory, and in the file.
    Word AddressOf(std::uint64_t word) const { return Word(TextAddress.Value() + static_cast<std::uint32_t>(4 * word)); }
    std::int64_t FileOffsetOf(std::uint64_t word) const { return TextOffset + static_cast<std::int64_t>(4 * word); }
    // The bytes of the words `words`, which the scan found whole inside the file.
    std::span<const std::uint8_t> BytesOf(std::span<const std::uint8_t> source, WordRange words) const
    {
        return source.subspan(static_cast<std::size_t>(FileOffsetOf(words.First)),
                              static_cast<std::size_t>(4 * (words.End - words.First)));
    }
    // The index of the word that starts at `address`, when one does.
    std::optional<std::uint64_t> WordStartingAt(Word address) const
    {
        const std::uint32_t offset = address.Value() - TextAddress.Value();
        if (offset % 4 != 0 || offset / 4 >= Words())
            return std::nullopt;
        return offset / 4;
    }
};

struct FunctionEntry {
    Word Address;
    std::string Name;
    std::uint32_t Size = 0; // st_size; 0 when the object does not say
    std::uint8_t Other = 0; // st_other, which says whether its code is MIPS16e or microMIPS
};

// Listed functions in symbol-table order; it grows as the object needs.
using FunctionTable = std::vector<FunctionEntry>;

// A section that takes room in the device's memory: code or data.
struct AllocatedSection {
    std::string Name;
    std::uint32_t Address = 0;
    std::uint32_t Size = 0;
};

// The .text section's place, then what the object defines.
struct ElfScanResult : TextSectionInfo {
    FunctionTable Functions;
    std::optional<Word> MainAddress; // the last listed "main"
    // Function symbols that are not listed (local, weak, or named "_..."),
    // in address order; their names are cut to a sensible length.
    FunctionTable UnlistedFunctions;
    std::vector<AllocatedSection> Sections;
    // Sized data symbols (variables, constants), by address, so that a
    // warning can name what an address of data reaches; names cut short.
    std::vector<DataSymbol> Objects;
    TextRelocations Relocations; // kept by the linker with -Wl,-q
    std::uint32_t Flags = 0;     // e_flags: the architecture level and the instruction sets used
    bool HasLineTable = false;   // a .debug_line section (built with -g)
};

struct ElfScan {
    std::optional<ElfScanResult> Result; // nothing when the object is refused
    Diagnostics Problems;                // warnings, and the refusal's reason
};

// Finds .text and the listed functions. `sourceName` names the file in
// messages.
ElfScan ScanElf(std::span<const std::uint8_t> bytes, std::string_view sourceName);

} // namespace divevavavozo
