#pragma once

// The section header table of an object, each entry read once into a record,
// and the regions of the file that the entries name, checked before they are
// read: every read stays inside the bytes it was given.

#include "engine/common/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

using ByteSpan = std::span<const std::uint8_t>;

// One entry of the table (Elf32_Shdr), its fields as the object gives them.
struct SectionHeader {
    std::uint32_t Name = 0; // sh_name: where its name starts in the section name table
    std::uint32_t Type = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Address = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Link = 0;
    std::uint32_t Info = 0;
    std::uint32_t Alignment = 0;
};

// The little-endian value at `at`, which the caller made sure lies in `bytes`.
std::uint16_t U16At(ByteSpan bytes, std::size_t at);
std::uint32_t U32At(ByteSpan bytes, std::size_t at);

// The `size` bytes of `file` from `offset`. When they do not all lie in it,
// the failure is `damage` followed by the numbers: "... (offset 0x7FFFFFF0,
// size 0x40, in a file of 0x3A4 bytes)".
Result<ByteSpan> FileRegion(ByteSpan file, std::uint64_t offset, std::uint64_t size, std::string_view damage);

// The bytes of a section, named `what` in the failure when they do not lie
// in the file.
Result<ByteSpan> SectionBytes(ByteSpan file, const SectionHeader& section, std::string_view what);

// Whether the section's addresses, from sh_addr for sh_size bytes, end
// within the 32-bit address space, where every address of the device lies;
// one that runs further is no linker's work, and the ends of its
// stretches would wrap round.
Result<void> AddressesFit(const SectionHeader& section, std::string_view what);

// The entries of a table of `entrySize` bytes each (at least those of the
// record), all of which `table` holds.
std::vector<SectionHeader> ReadSectionHeaders(ByteSpan table, std::size_t entrySize);

// The name at `at` of a string table: its bytes up to a 0 byte or the end of
// the table, at most `limit`, as UTF-8, which GCC writes names in; a byte
// that starts no UTF-8 character costs one "?". Nothing when `at` lies past
// the end of the table.
std::optional<std::string> TableName(ByteSpan table, std::uint32_t at, std::size_t limit = SIZE_MAX);

// Whether the name at `at` is exactly `name` (of ASCII characters), as
// TableName reads it; looks at most at its length and one byte more, so a
// table without a 0 byte stays cheap.
bool TableNameIs(ByteSpan table, std::uint32_t at, std::string_view name);

} // namespace divevavavozo
