#include "elfscan.h"

#include <array>

namespace divevavavozo {

namespace {

constexpr std::uint8_t GlobalFunction = 0x12; // STB_GLOBAL << 4 | STT_FUNC
constexpr std::uint16_t MachineMips = 8;
constexpr std::int64_t SymbolSize = 16;
constexpr std::int64_t ElfHeaderSize = 52;
// Far beyond any real object, whose names add up to kilobytes; it keeps a
// hostile symbol table whose many entries share one huge unterminated name
// from filling the memory with text.
constexpr std::size_t MaxListedNameBytes = std::size_t{64} << 20;

// Offsets taken from the object are signed 32-bit values; sums built from
// them are worked in 64 bits, so a sum past 2^31 lies outside any object
// this tool accepts instead of wrapping into it.
std::int64_t Signed32(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

Diagnostic Refusal(std::string_view sourceName, const std::string& what)
{
    return {Severity::Error, std::string(sourceName) + " " + what};
}

// Only ELF32 little-endian objects are read; the fields of anything else lie
// elsewhere and would be read as nonsense.
bool CheckIdentity(SourceReader& reader, ListingPane& listing, std::string_view sourceName, Diagnostics& problems)
{
    reader.Seek(0);
    constexpr std::array<std::uint8_t, 4> magic{0x7F, 'E', 'L', 'F'};
    for (const auto expected : magic) {
        if (reader.ReadByte() != expected) {
            Report(listing, problems,
                   Refusal(sourceName, "is not an ELF object: it does not begin with the bytes 7F 45 4C 46"));
            return false;
        }
    }
    const int elfClass = reader.ReadByte();
    const int data = reader.ReadByte();
    if (elfClass != 1) {
        Report(listing, problems,
               Refusal(sourceName, "is not a 32-bit ELF object (its class byte is " + std::to_string(elfClass) + ")"));
        return false;
    }
    if (data != 1) {
        Report(listing, problems,
               Refusal(sourceName,
                       "is not a little-endian ELF object (its data byte is " + std::to_string(data) + ")"));
        return false;
    }
    // The fields missing from a file cut short inside its header would read
    // as 0, which looks like a sound object without sections.
    if (reader.Length() < ElfHeaderSize) {
        Report(listing, problems, Refusal(sourceName, "is damaged: it ends inside its ELF header"));
        return false;
    }
    reader.Seek(0x12);
    const int machine = reader.ReadU16();
    if (machine != MachineMips) {
        Report(listing, problems,
               {Severity::Warning, std::string(sourceName) + " is not a MIPS object (its machine is " +
                                       std::to_string(machine) + "); converting it anyway"});
    }
    return true;
}

struct SectionTable {
    std::int64_t Offset = 0;
    std::int64_t EntrySize = 0;

    std::int64_t Field(std::int64_t index, std::int64_t field) const { return Offset + EntrySize * index + field; }
};

struct SectionIndices {
    std::int64_t Text = 0;
    std::int64_t Symtab = 0;
    std::int64_t Strtab = 0;
};

// The first section of each name wins; 0 means no section of that name.
SectionIndices FindSections(SourceReader& reader, const SectionTable& table, std::int64_t count,
                            std::int64_t nameTableOffset)
{
    SectionIndices indices;
    const std::array<std::pair<std::string_view, std::int64_t*>, 3> wanted{
        {{".text", &indices.Text}, {".symtab", &indices.Symtab}, {".strtab", &indices.Strtab}}};
    for (std::int64_t k = 0; k < count; ++k) {
        reader.Seek(table.Field(k, 0));
        const std::int64_t nameAt = nameTableOffset + reader.ReadU32();
        for (const auto& [name, index] : wanted) {
            reader.Seek(nameAt);
            if (*index == 0 && reader.NameEquals(name))
                *index = k;
        }
    }
    return indices;
}

std::int64_t ReadOffsetField(SourceReader& reader, std::int64_t at)
{
    reader.Seek(at);
    return Signed32(reader.ReadU32());
}

// False when the names are too many to list.
bool ListSymbols(SourceReader& reader, const SectionTable& table, const SectionIndices& indices,
                 std::int64_t fileLength, ListingPane& listing, ElfScanResult& result)
{
    if (indices.Symtab == 0)
        return true;
    const std::int64_t symOffset = ReadOffsetField(reader, table.Field(indices.Symtab, 16));
    const std::int64_t symCount = reader.ReadU32() / SymbolSize;
    const std::int64_t strOffset = indices.Strtab == 0 ? 0 : ReadOffsetField(reader, table.Field(indices.Strtab, 16));

    // Symbols whose info byte lies before the file read as zeros: never
    // listed, and they end the scan only when a name at offset 0 would.
    std::int64_t first = 0;
    if (symOffset + 12 < 0) {
        if (strOffset > fileLength)
            return true;
        first = (-(symOffset + 12) + SymbolSize - 1) / SymbolSize;
    }
    std::size_t nameBytes = 0;
    for (std::int64_t m = first; m < symCount; ++m) {
        const std::int64_t at = symOffset + SymbolSize * m;
        if (at >= fileLength)
            break; // this one and all after it lie past the end
        reader.Seek(at);
        const std::uint32_t nameOffset = reader.ReadU32();
        const HexWord address = reader.ReadHexWord();
        reader.Skip(4); // st_size
        const std::uint8_t info = reader.ReadByte();
        if (strOffset + nameOffset > fileLength)
            break;
        if (info != GlobalFunction)
            continue;
        // Names beginning with "_" are never listed, so they need not be read.
        reader.Seek(strOffset + nameOffset);
        if (reader.ReadByte() == '_')
            continue;
        reader.Seek(strOffset + nameOffset);
        std::string name = reader.ReadName();
        nameBytes += name.size();
        if (nameBytes > MaxListedNameBytes)
            return false;
        std::string line = "'  ";
        address.AppendTo(line);
        line += "  ";
        line += name;
        listing.AppendLine(line);
        if (name == "main")
            result.MainAddress = address;
        result.Functions.push_back({address, std::move(name)});
    }
    return true;
}

} // namespace

std::optional<ElfScanResult> ScanElf(SourceReader& reader, std::int64_t fileLength, ListingPane& listing,
                                     std::string_view sourceName, Diagnostics& problems)
{
    if (!CheckIdentity(reader, listing, sourceName, problems))
        return std::nullopt;

    reader.Seek(0);
    reader.Skip(32);
    SectionTable table;
    table.Offset = Signed32(reader.ReadU32());
    reader.Skip(10);
    table.EntrySize = reader.ReadU16();
    const std::int64_t count = reader.ReadU16();
    const std::int64_t nameTableIndex = reader.ReadU16();

    if (table.Offset < 0 || table.Offset + count * table.EntrySize > fileLength) {
        Report(listing, problems, Refusal(sourceName, "is damaged: its section header table lies outside the file"));
        return std::nullopt;
    }

    const std::int64_t nameTableOffset = ReadOffsetField(reader, table.Field(nameTableIndex, 16));
    const SectionIndices indices = FindSections(reader, table, count, nameTableOffset);

    ElfScanResult result;
    if (indices.Text == 0) {
        Report(listing, problems,
               {Severity::Warning, std::string(sourceName) + " has no .text section; there are no words to convert"});
    } else {
        reader.Seek(table.Field(indices.Text, 12));
        result.Text.TextAddress = reader.ReadHexWord();
        result.Text.TextOffset = Signed32(reader.ReadU32());
        result.Text.TextSize = reader.ReadU32();
        // A last word may run up to 3 bytes past the end; those read as zeros.
        const auto& text = result.Text;
        if (text.TextSize != 0 &&
            (text.TextOffset < 0 || text.TextOffset >= fileLength || text.TextOffset + text.TextSize > fileLength + 3)) {
            Report(listing, problems, Refusal(sourceName, "is damaged: its .text section lies outside the file"));
            return std::nullopt;
        }
    }

    listing.AppendLine("'  Functions found:");
    listing.AppendLine("'  Address    Function");
    if (!ListSymbols(reader, table, indices, fileLength, listing, result)) {
        Report(listing, problems,
               Refusal(sourceName, "is damaged: the names of its functions add up to more than 64 MiB"));
        return std::nullopt;
    }
    listing.AppendLine("");
    return result;
}

} // namespace divevavavozo
