#include "elfwriter.h"

#include <algorithm>

namespace divevavavozo::testing {

namespace {

constexpr std::size_t HeaderSize = 52;
constexpr std::size_t SectionHeaderSize = 40;

void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

std::uint32_t AddString(Bytes& table, const std::string& text)
{
    const auto offset = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), text.begin(), text.end());
    table.push_back(0);
    return offset;
}

struct PlacedSection {
    std::uint32_t NameOffset = 0;
    std::uint32_t Type = 0;
    std::uint32_t Address = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
};

} // namespace

void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes WordBytes(const std::vector<std::uint32_t>& words)
{
    Bytes bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        PutU32(bytes, 4 * i, words[i]);
    return bytes;
}

ElfWriter& ElfWriter::Text(std::uint32_t address, const std::vector<std::uint32_t>& words)
{
    return Section(".text", address, WordBytes(words));
}

ElfWriter& ElfWriter::Section(std::string name, std::uint32_t address, Bytes data)
{
    sections_.push_back({std::move(name), address, std::move(data)});
    return *this;
}

ElfWriter& ElfWriter::Function(std::string name, std::uint32_t address, std::uint8_t info)
{
    symbols_.push_back({std::move(name), address, info});
    return *this;
}

ElfWriter& ElfWriter::Machine(std::uint16_t machine)
{
    machine_ = machine;
    return *this;
}

ElfWriter& ElfWriter::WithoutSymtab()
{
    symtab_ = false;
    return *this;
}

ElfWriter& ElfWriter::WithoutStrtab()
{
    strtab_ = false;
    return *this;
}

Bytes ElfWriter::Build(ElfLayout* layout) const
{
    ElfLayout placed;
    Bytes file(HeaderSize, 0);
    Bytes sectionNames{0};
    std::vector<PlacedSection> headers(1); // the null section

    // Places a section's bytes at the end of the file; gives its index.
    const auto place = [&](const std::string& name, std::uint32_t type, std::uint32_t address, const Bytes& data) {
        const std::size_t index = headers.size();
        headers.push_back({AddString(sectionNames, name), type, address, static_cast<std::uint32_t>(file.size()),
                           static_cast<std::uint32_t>(data.size())});
        Append(file, data);
        return index;
    };
    for (const auto& section : sections_)
        placed.SectionIndexByOrder.push_back(place(section.Name, 1, section.Address, section.Data));

    Bytes strings{0};
    Bytes symbols(16, 0); // the null symbol
    for (const auto& symbol : symbols_) {
        Bytes entry(16, 0);
        PutU32(entry, 0, AddString(strings, symbol.Name));
        PutU32(entry, 4, symbol.Value);
        entry[12] = symbol.Info;
        Append(symbols, entry);
    }
    if (symtab_) {
        placed.SymbolsOffset = file.size();
        placed.SymtabIndex = place(".symtab", 2, 0, symbols);
    }
    if (strtab_) {
        placed.StringsOffset = file.size();
        placed.StrtabIndex = place(".strtab", 3, 0, strings);
    }
    // The section-name table names itself, so its name goes in before it is placed.
    AddString(sectionNames, ".shstrtab");
    const auto shstrndx = static_cast<std::uint16_t>(headers.size());
    headers.push_back({static_cast<std::uint32_t>(sectionNames.size() - 10), 3, 0,
                       static_cast<std::uint32_t>(file.size()), static_cast<std::uint32_t>(sectionNames.size())});
    Append(file, sectionNames);

    while (file.size() % 4 != 0)
        file.push_back(0);
    placed.SectionHeaders = file.size();
    for (const auto& header : headers) {
        Bytes entry(SectionHeaderSize, 0);
        PutU32(entry, 0, header.NameOffset);
        PutU32(entry, 4, header.Type);
        PutU32(entry, 12, header.Address);
        PutU32(entry, 16, header.Offset);
        PutU32(entry, 20, header.Size);
        Append(file, entry);
    }

    const Bytes ident{0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::copy(ident.begin(), ident.end(), file.begin());
    PutU16(file, 0x10, 2); // ET_EXEC
    PutU16(file, 0x12, machine_);
    PutU32(file, 0x14, 1);
    PutU32(file, 0x20, static_cast<std::uint32_t>(placed.SectionHeaders));
    PutU16(file, 0x28, HeaderSize);
    PutU16(file, 0x2E, SectionHeaderSize);
    PutU16(file, 0x30, static_cast<std::uint16_t>(headers.size()));
    PutU16(file, 0x32, shstrndx);
    if (layout)
        *layout = placed;
    return file;
}

} // namespace divevavavozo::testing
