/*
 * Reads little-endian fields, section headers and names out of an object's bytes, and words the
 * failures for regions that do not fit. Callers first obtain a span through FileRegion or
 * SectionBytes, then decode it with U16At and U32At, which check nothing themselves. The two name
 * functions do their own bounds checks, because name offsets come straight from the object.
 */
#include "engine/elf/sectionheader.h"

#include "engine/common/utf8.h"

#include "engine/elf/elfformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace divevavavozo {

namespace {

std::string Hex(std::uint64_t value)
{
    // The longest text is 0x, 16 digits and the closing 0 byte: 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::uint16_t U16At(ByteSpan bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened before its shift, since a plain byte becomes a signed int and 0x80 shifted
// by 24 would reach its sign bit. Bytes 78 56 34 12 give 0x12345678 on any host and at any
// alignment.
std::uint32_t U32At(ByteSpan bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
           (std::uint32_t{bytes[at + 3]} << 24);
}

// The offset is tested first so that the subtraction cannot wrap. In a file of 0x3A4 bytes, offset
// 0x3A0 with size 8 fails because 4 bytes remain, while offset 0x3A4 with size 0 gives an empty
// span.
Result<ByteSpan> FileRegion(ByteSpan file, std::uint64_t offset, std::uint64_t size, std::string_view damage)
{
    // The fields are 32 bits wide, so the sum cannot wrap in 64.
    if (offset > file.size() || size > file.size() - offset)
        return Failure{std::string(damage) + " (offset " + Hex(offset) + ", size " + Hex(size) + ", in a file of " +
                       Hex(file.size()) + " bytes)"};
    return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// Goes by offset and size alone, not by the section's type, so callers must leave out sections
// that have no bytes in the file.
Result<ByteSpan> SectionBytes(ByteSpan file, const SectionHeader& section, std::string_view what)
{
    return FileRegion(file, section.Offset, section.Size,
                      "is damaged: the sh_offset and sh_size of its " + std::string(what) +
                          " section put it outside the file");
}

Result<void> AddressesFit(const SectionHeader& section, std::string_view what)
{
    // The end, one past the last byte, must itself fit in 32 bits. Address 0xFFFFFFF0 with size
    // 0xF passes; with size 0x10 the end would wrap to 0, so it is refused.
    if (std::uint64_t{section.Address} + section.Size <= 0xFFFFFFFFu)
        return {};
    return Failure{"is damaged: the sh_addr and sh_size of its " + std::string(what) +
                   " section put its end beyond the last address of the 32-bit address space (address " +
                   Hex(section.Address) + ", size " + Hex(section.Size) + ")"};
}

std::vector<SectionHeader> ReadSectionHeaders(ByteSpan table, std::size_t entrySize)
{
    std::vector<SectionHeader> headers;
    headers.reserve(table.size() / entrySize);
    // Steps by entrySize, so any extra bytes after the known fields are skipped; an entrySize of 0
    // would divide by zero above and never advance here.
    for (std::size_t at = 0; at + entrySize <= table.size(); at += entrySize) {
        const ByteSpan entry = table.subspan(at, entrySize);
        // Filled by position: the order here must match the members of SectionHeader.
        headers.push_back({U32At(entry, elf::sh_name), U32At(entry, elf::sh_type), U32At(entry, elf::sh_flags),
                           U32At(entry, elf::sh_addr), U32At(entry, elf::sh_offset), U32At(entry, elf::sh_size),
                           U32At(entry, elf::sh_link), U32At(entry, elf::sh_info), U32At(entry, elf::sh_addralign)});
    }
    return headers;
}

std::optional<std::string> TableName(ByteSpan table, std::uint32_t at, std::size_t limit)
{
    // An offset equal to the table's size is still accepted and gives an empty name.
    if (at > table.size())
        return std::nullopt;
    const std::size_t available = std::min(table.size() - at, limit);
    // An empty table may have no bytes at all to point at.
    if (available == 0)
        return std::string();
    const auto* begin = table.data() + at;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, available));
    const std::size_t length = zero ? static_cast<std::size_t>(zero - begin) : available;
    const std::string_view bytes(reinterpret_cast<const char*>(begin), length);
    // Plain ASCII needs no conversion. Otherwise the limit may have cut a character in half, which
    // WellFormedUtf8 has to deal with.
    if (std::all_of(begin, begin + length, [](std::uint8_t byte) { return byte < 0x80; }))
        return std::string(bytes);
    return WellFormedUtf8(bytes);
}

bool TableNameIs(ByteSpan table, std::uint32_t at, std::string_view name)
{
    if (at > table.size() || table.size() - at < name.size())
        return false;
    const std::size_t end = at + name.size();
    const auto sameByte = [](char c, std::uint8_t byte) { return static_cast<std::uint8_t>(c) == byte; };
    // The byte after the match must end the name, or .text would also match .text.startup.
    return std::equal(name.begin(), name.end(), table.begin() + at, sameByte) && (end == table.size() || table[end] == 0);
}

} // namespace divevavavozo
