/*
 * Builds a 32-bit little-endian ELF executable in memory from the sections, symbols and
 * relocations a test asks for. The chained calls only collect; Build lays everything out in one
 * pass, starting with an empty file header, then the added sections, the relocation sections, the
 * symbol and string tables, the section names and the section headers. Offsets are the file's size
 * at the moment of placing, so the file header, which needs them, is filled in last. Build can
 * also hand out an ElfLayout with the places of the tables, and PutU16 and PutU32 then patch
 * single fields.
 */
#include "tests/support/elfwriter.h"

#include <algorithm>

namespace divevavavozo::testing {

namespace {

void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// A table starts with one zero byte, so offset 0 is the empty name: the first text, foo, gets 1
// and the next, bar, gets 5. Equal texts are stored again each time.
std::uint32_t AddString(Bytes& table, const std::string& text)
{
    const auto offset = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), text.begin(), text.end());
    table.push_back(0);
    return offset;
}

// Build fills this by position, so the order of the fields matters; it isn't the order of the
// header in the file, which SectionHeaderBytes sets.
struct PlacedSection {
    std::uint32_t NameOffset = 0;
    std::uint32_t Type = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Address = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Link = 0;
    std::uint32_t EntrySize = 0;
    std::uint32_t Info = 0;
    std::uint32_t Alignment = 0;
};

// A section symbol for each section a relocation names, after the added ones.
struct SectionSymbol {
    std::string Section;
    std::uint16_t Index = 0;
};

// Gives the table's bytes and adds the names to `strings` on the way, so it must run before the
// string table is placed. Added symbol i becomes entry i + 1, and the section symbols follow.
Bytes SymbolTable(const std::vector<ElfSymbol>& symbols, const std::vector<SectionSymbol>& sectionSymbols,
                  Bytes& strings)
{
    Bytes table(elf::SymbolSize, 0); // the null symbol
    for (const auto& symbol : symbols) {
        Bytes entry(elf::SymbolSize, 0);
        PutU32(entry, elf::st_name, AddString(strings, symbol.Name));
        PutU32(entry, elf::st_value, symbol.Value);
        PutU32(entry, elf::st_size, symbol.Size);
        entry[elf::st_info] = symbol.Info;
        PutU16(entry, elf::st_shndx, 1); // the first added section
        Append(table, entry);
    }
    for (const auto& symbol : sectionSymbols) {
        Bytes entry(elf::SymbolSize, 0);
        entry[elf::st_info] = elf::SymbolInfo(elf::STB_LOCAL, 3); // STT_SECTION
        PutU16(entry, elf::st_shndx, symbol.Index);
        Append(table, entry);
    }
    return table;
}

Bytes SectionHeaderBytes(const PlacedSection& header)
{
    Bytes entry(elf::SectionHeaderSize, 0);
    PutU32(entry, elf::sh_name, header.NameOffset);
    PutU32(entry, elf::sh_type, header.Type);
    PutU32(entry, elf::sh_flags, header.Flags);
    PutU32(entry, elf::sh_addr, header.Address);
    PutU32(entry, elf::sh_offset, header.Offset);
    PutU32(entry, elf::sh_size, header.Size);
    PutU32(entry, elf::sh_link, header.Link);
    PutU32(entry, elf::sh_info, header.Info);
    PutU32(entry, elf::sh_addralign, header.Alignment);
    PutU32(entry, elf::sh_entsize, header.EntrySize);
    return entry;
}

// Overwrites the zeros Build reserved at the front. Fields not set here stay 0, so the file has no
// program headers. The header count and the name table's index must fit in 16 bits.
void WriteFileHeader(Bytes& file, std::uint16_t machine, std::uint32_t entry, std::size_t headersAt,
                     std::size_t headerCount, std::size_t nameTableIndex)
{
    std::copy(std::begin(elf::ElfMagic), std::end(elf::ElfMagic), file.begin() + elf::EI_MAG0);
    file[elf::EI_CLASS] = elf::ELFCLASS32;
    file[elf::EI_DATA] = elf::ELFDATA2LSB;
    file[elf::EI_VERSION] = elf::EV_CURRENT;
    PutU16(file, elf::e_type, elf::ET_EXEC);
    PutU16(file, elf::e_machine, machine);
    PutU32(file, elf::e_version, elf::EV_CURRENT);
    PutU32(file, elf::e_entry, entry);
    PutU32(file, elf::e_shoff, static_cast<std::uint32_t>(headersAt));
    PutU16(file, elf::e_ehsize, elf::FileHeaderSize);
    PutU16(file, elf::e_shentsize, elf::SectionHeaderSize);
    PutU16(file, elf::e_shnum, static_cast<std::uint16_t>(headerCount));
    PutU16(file, elf::e_shstrndx, static_cast<std::uint16_t>(nameTableIndex));
}

} // namespace

// at() throws outside the bytes, so a wrong offset in a test fails and doesn't write past the end.
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Lowest byte first: 0x9D000000 becomes 00 00 00 9D.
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
    return Section(".text", address, WordBytes(words), elf::SHT_PROGBITS, elf::SHF_ALLOC | elf::SHF_EXECINSTR);
}

ElfWriter& ElfWriter::Section(std::string name, std::uint32_t address, Bytes data, std::uint32_t type,
                              std::uint32_t flags)
{
    // Taken first, since data is moved from in the next line.
    const auto size = static_cast<std::uint32_t>(data.size());
    sections_.push_back({std::move(name), address, std::move(data), type, flags, size});
    return *this;
}

// The header gets the size but the file gets no bytes, so the next section placed has the same
// offset.
ElfWriter& ElfWriter::Uninitialised(std::string name, std::uint32_t address, std::uint32_t size)
{
    sections_.push_back({std::move(name), address, {}, elf::SHT_NOBITS, elf::SHF_ALLOC | elf::SHF_WRITE, size});
    return *this;
}

ElfWriter& ElfWriter::Function(std::string name, std::uint32_t address, std::uint8_t info, std::uint32_t size)
{
    symbols_.push_back({std::move(name), address, info, size});
    return *this;
}

// Concerns the section added last, so one must have been added. It sets the header's field; Build
// doesn't pad for it.
ElfWriter& ElfWriter::Aligned(std::uint32_t alignment)
{
    sections_.back().Alignment = alignment;
    return *this;
}

// Sections are given by name and looked up in Build, so they may be added after this call.
ElfWriter& ElfWriter::Relocations(std::string appliesTo, std::vector<ElfRelocation> relocations)
{
    relocations_.push_back({std::move(appliesTo), std::move(relocations)});
    return *this;
}

ElfWriter& ElfWriter::Machine(std::uint16_t machine)
{
    machine_ = machine;
    return *this;
}

ElfWriter& ElfWriter::Entry(std::uint32_t address)
{
    entry_ = address;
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
    Bytes file(elf::FileHeaderSize, 0);
    Bytes sectionNames{0};
    std::vector<PlacedSection> headers(1); // the null section

    // Places a section's bytes at the end of the file; gives its index.
    const auto place = [&](const ElfSection& section) {
        const std::size_t index = headers.size();
        // The offset is read before the data is appended. Size comes from the section and not from
        // its data, which is empty for an uninitialised one.
        headers.push_back({AddString(sectionNames, section.Name), section.Type, section.Flags, section.Address,
                           static_cast<std::uint32_t>(file.size()), section.Size, 0, 0, 0, section.Alignment});
        Append(file, section.Data);
        return index;
    };
    for (const auto& section : sections_)
        placed.SectionIndexByOrder.push_back(place(section));
    // The first section of that name counts; an unknown one gives 0, the null section.
    const auto indexOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i].Name == name)
                return static_cast<std::uint16_t>(placed.SectionIndexByOrder[i]);
        }
        return std::uint16_t{0};
    };

    // The relocation sections come before the symbol table they link to.
    std::vector<SectionSymbol> sectionSymbols;
    // Gives each named section one symbol, made on first use. Its index follows the null symbol
    // and the added ones: with two functions the first is 3.
    const auto symbolOf = [&](const std::string& section) {
        for (std::size_t i = 0; i < sectionSymbols.size(); ++i) {
            if (sectionSymbols[i].Section == section)
                return static_cast<std::uint32_t>(symbols_.size() + i + 1);
        }
        sectionSymbols.push_back({section, indexOf(section)});
        return static_cast<std::uint32_t>(symbols_.size() + sectionSymbols.size());
    };
    // The symbol table's index has to be known before it is placed: one added section and one list
    // of relocations give 2 + 1 = 3, as the relocation section takes 2.
    const auto tableIndex = static_cast<std::uint32_t>(headers.size() + relocations_.size());
    for (const auto& [appliesTo, entries] : relocations_) {
        Bytes table;
        for (const auto& relocation : entries) {
            Bytes entry(elf::RelSize, 0);
            PutU32(entry, elf::r_offset, relocation.Offset);
            // A symbol index of 0 means the relocation names a section instead.
            const std::uint32_t symbol = relocation.Symbol != 0 ? relocation.Symbol : symbolOf(relocation.Section);
            PutU32(entry, elf::r_info, (symbol << 8) | relocation.Type);
            Append(table, entry);
        }
        place({".rel" + appliesTo, 0, table, elf::SHT_REL, 0, static_cast<std::uint32_t>(table.size())});
        headers.back().Link = tableIndex;
        headers.back().Info = indexOf(appliesTo);
        headers.back().EntrySize = elf::RelSize;
    }

    Bytes strings{0};
    // Comes after the relocations, which decide the section symbols.
    const Bytes symbols = SymbolTable(symbols_, sectionSymbols, strings);
    if (symtab_) {
        placed.SymbolsOffset = file.size();
        placed.SymtabIndex = place({".symtab", 0, symbols, elf::SHT_SYMTAB, 0, static_cast<std::uint32_t>(symbols.size())});
        headers.back().Link = tableIndex + 1;
        headers.back().EntrySize = elf::SymbolSize;
    }
    if (strtab_) {
        placed.StringsOffset = file.size();
        placed.StrtabIndex = place({".strtab", 0, strings, elf::SHT_STRTAB, 0, static_cast<std::uint32_t>(strings.size())});
    }
    // The section-name table names itself, so its name goes in before it is placed.
    const std::size_t nameTableIndex = headers.size();
    const std::uint32_t ownName = AddString(sectionNames, ".shstrtab");
    headers.push_back({ownName, elf::SHT_STRTAB, 0, 0, static_cast<std::uint32_t>(file.size()),
                       static_cast<std::uint32_t>(sectionNames.size())});
    Append(file, sectionNames);

    // Starts the section headers at a multiple of four: 154 bytes grow to 156.
    while (file.size() % 4 != 0)
        file.push_back(0);
    placed.SectionHeaders = file.size();
    for (const auto& header : headers)
        Append(file, SectionHeaderBytes(header));
    WriteFileHeader(file, machine_, entry_, placed.SectionHeaders, headers.size(), nameTableIndex);
    if (layout)
        *layout = placed;
    return file;
}

} // namespace divevavavozo::testing
