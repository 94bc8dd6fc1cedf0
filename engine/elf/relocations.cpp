#include "engine/elf/relocations.h"

#include "engine/elf/elfformat.h"
#include "engine/elf/fileregion.h"
#include "engine/elf/sourcereader.h"

#include <algorithm>
#include <unordered_map>

namespace divevavavozo {

namespace {

constexpr std::size_t SectionNameLimit = 255;

class RelocationReader {
public:
    RelocationReader(std::span<const std::uint8_t> bytes, const SectionTable& table)
        : bytes_(bytes), reader_(bytes), table_(table)
    {
    }

    Result<TextRelocations> Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize);

private:
    std::uint32_t Field(std::int64_t index, std::int64_t field)
    {
        reader_.Seek(table_.Offset + table_.EntrySize * index + field);
        return reader_.ReadU32();
    }
    ObjectSection Section(std::int64_t index);
    Result<std::span<const std::uint8_t>> Region(std::int64_t index, std::string_view what);
    Result<std::vector<TextRelocation>> Entries(std::int64_t relIndex, Word textAddress, std::uint32_t textSize);
    Result<void> ReadDataSymbols(std::int64_t symtabIndex, std::vector<ObjectSection>& sections);
    Result<void> ReadAddressWords(std::int64_t relIndex, ObjectSection& section);

    std::span<const std::uint8_t> bytes_;
    SourceReader reader_;
    SectionTable table_;
};

ObjectSection RelocationReader::Section(std::int64_t index)
{
    ObjectSection section;
    section.Type = Field(index, elf::sh_type);
    section.Flags = Field(index, elf::sh_flags);
    section.Address = Field(index, elf::sh_addr);
    section.Size = Field(index, elf::sh_size);
    section.Alignment = std::max<std::uint32_t>(Field(index, elf::sh_addralign), 1);
    reader_.Seek(table_.NameTableOffset + Field(index, elf::sh_name));
    section.Name = reader_.ReadName(SectionNameLimit);
    return section;
}

Result<std::span<const std::uint8_t>> RelocationReader::Region(std::int64_t index, std::string_view what)
{
    const std::int64_t offset = static_cast<std::int32_t>(Field(index, elf::sh_offset));
    const std::int64_t size = Field(index, elf::sh_size);
    if (!RegionInFile(offset, size, static_cast<std::int64_t>(bytes_.size())))
        return Failure{"is damaged: the sh_offset and sh_size of its " + std::string(what) +
                       " section put it outside the file"};
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

Result<std::vector<TextRelocation>> RelocationReader::Entries(std::int64_t relIndex, Word textAddress,
                                                               std::uint32_t textSize)
{
    const auto relocations = Region(relIndex, "relocation");
    if (!relocations)
        return Failure{relocations.Why()};
    const std::int64_t symtabIndex = Field(relIndex, elf::sh_link);
    if (symtabIndex <= 0 || symtabIndex >= table_.Count)
        return Failure{"is damaged: the sh_link of its relocation section for .text names no section"};
    const auto symbols = Region(symtabIndex, "symbol table");
    if (!symbols)
        return Failure{symbols.Why()};
    SourceReader rel(*relocations);
    SourceReader symbol(*symbols);
    const std::int64_t symbolCount = static_cast<std::int64_t>(symbols->size()) / elf::SymbolSize;

    std::vector<TextRelocation> entries;
    std::vector<std::uint32_t> symbolOf;
    for (std::int64_t at = 0; at + elf::RelSize <= static_cast<std::int64_t>(relocations->size());
         at += elf::RelSize) {
        rel.Seek(at + elf::r_offset);
        const std::uint32_t offset = rel.ReadU32() - textAddress.Value();
        const std::uint32_t info = rel.ReadU32();
        // MIPS16e and microMIPS code is not MIPS32 words: its relocations,
        // on its halfwords, say nothing the rewrite can use, and the checks
        // name such functions as code the interpreter cannot call.
        const auto type = static_cast<std::uint8_t>(info & 0xFF);
        if (type >= elf::R_MIPS16_FIRST && type <= elf::R_MICROMIPS_LAST && offset < textSize)
            continue;
        if (offset >= textSize || offset % 4 != 0)
            return Failure{"is damaged: a relocation of .text lies outside its words"};
        const std::int64_t symbolIndex = info >> 8;
        if (symbolIndex >= symbolCount)
            return Failure{"is damaged: a relocation of .text names symbol " + std::to_string(symbolIndex) +
                           ", beyond its symbol table"};
        symbol.Seek(symbolIndex * elf::SymbolSize + elf::st_value);
        const std::uint32_t value = symbol.ReadU32();
        const std::uint32_t size = symbol.ReadU32();
        const std::uint8_t symbolType = symbol.ReadByte() & 0xF;
        symbol.Seek(symbolIndex * elf::SymbolSize + elf::st_shndx);
        const std::uint16_t shndx = symbol.ReadU16();
        const bool inASection = shndx != 0 && shndx < elf::SHN_LORESERVE && shndx < table_.Count;
        TextRelocation entry{offset / 4, type, inASection ? shndx : NoSection};
        if (symbolType == elf::STT_OBJECT && size > 0) {
            entry.ObjectStart = value;
            entry.ObjectEnd = value + size;
        }
        entries.push_back(entry);
        symbolOf.push_back(static_cast<std::uint32_t>(symbolIndex));
    }
    // A %hi is completed by the next %lo of its symbol; one pass from the end
    // finds each.
    std::unordered_map<std::uint32_t, std::uint64_t> nextLow;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].Type == elf::R_MIPS_LO16)
            nextLow[symbolOf[i]] = entries[i].Word;
        else if (entries[i].Type == elf::R_MIPS_HI16) {
            const auto low = nextLow.find(symbolOf[i]);
            entries[i].PairedLow = low == nextLow.end() ? NoWord : low->second;
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TextRelocation& a, const TextRelocation& b) { return a.Word < b.Word; });
    return entries;
}

Result<TextRelocations> RelocationReader::Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize)
{
    TextRelocations result;
    result.TextIndex = textIndex;
    // Most objects keep no relocations: they cost one look at each type.
    std::int64_t textRelocations = 0;
    for (std::int64_t k = 1; k < table_.Count && textRelocations == 0; ++k) {
        if (Field(k, elf::sh_type) == elf::SHT_REL && Field(k, elf::sh_info) == textIndex)
            textRelocations = k;
    }
    if (textRelocations == 0)
        return result;
    for (std::int64_t k = 0; k < table_.Count; ++k)
        result.Sections.push_back(Section(k));
    for (std::int64_t k = 0; k < table_.Count; ++k) {
        const std::uint32_t appliesTo = Field(k, elf::sh_info);
        if (result.Sections[k].Type == elf::SHT_REL && appliesTo != textIndex && appliesTo < table_.Count &&
            result.Sections[k].Size != 0)
            result.Sections[appliesTo].HoldsAddresses = true;
    }
    auto entries = Entries(textRelocations, textAddress, textSize);
    if (!entries)
        return Failure{entries.Why()};
    if (auto symbols = ReadDataSymbols(Field(textRelocations, elf::sh_link), result.Sections); !symbols)
        return Failure{symbols.Why()};
    for (std::int64_t k = 0; k < table_.Count; ++k) {
        const std::uint32_t appliesTo = Field(k, elf::sh_info);
        if (result.Sections[k].Type == elf::SHT_REL && k != textRelocations && appliesTo < table_.Count) {
            if (auto words = ReadAddressWords(k, result.Sections[appliesTo]); !words)
                return Failure{words.Why()};
        }
    }
    result.Present = true;
    result.Entries = std::move(*entries);
    // The bytes of each section a %hi names, which a block may carry.
    for (const auto& entry : result.Entries) {
        if (entry.Type != elf::R_MIPS_HI16 || entry.Section == NoSection)
            continue;
        auto& section = result.Sections[entry.Section];
        if (section.Type != elf::SHT_PROGBITS || !section.Bytes.empty() || section.Size == 0)
            continue;
        const auto bytes = Region(entry.Section, section.Name);
        if (!bytes)
            return Failure{bytes.Why()};
        section.Bytes = *bytes;
    }
    return result;
}

// Data that a block may carry: sections that are allocated and not code.
bool IsData(const ObjectSection& section)
{
    return (section.Flags & elf::SHF_ALLOC) != 0 && (section.Flags & elf::SHF_EXECINSTR) == 0;
}

Result<void> RelocationReader::ReadDataSymbols(std::int64_t symtabIndex, std::vector<ObjectSection>& sections)
{
    const auto symbols = Region(symtabIndex, "symbol table");
    if (!symbols)
        return Failure{symbols.Why()};
    const std::int64_t names = Field(symtabIndex, elf::sh_link);
    const std::int64_t namesOffset = names > 0 && names < table_.Count ? Field(names, elf::sh_offset) : -1;
    SourceReader symbol(*symbols);
    for (std::int64_t at = 0; at + elf::SymbolSize <= static_cast<std::int64_t>(symbols->size());
         at += elf::SymbolSize) {
        symbol.Seek(at);
        const std::uint32_t name = symbol.ReadU32();
        const std::uint32_t value = symbol.ReadU32();
        const std::uint32_t size = symbol.ReadU32();
        const std::uint8_t symbolType = symbol.ReadByte() & 0xF;
        symbol.Seek(at + elf::st_shndx);
        const std::uint16_t shndx = symbol.ReadU16();
        if (shndx == 0 || shndx >= sections.size() || !IsData(sections[shndx]) || symbolType > elf::STT_OBJECT)
            continue;
        DataSymbol data{value, value + size, {}};
        if (namesOffset >= 0) {
            reader_.Seek(namesOffset + name);
            data.Name = reader_.ReadName(SectionNameLimit);
        }
        sections[shndx].Symbols.push_back(std::move(data));
    }
    for (auto& section : sections) {
        std::sort(section.Symbols.begin(), section.Symbols.end(),
                  [](const DataSymbol& a, const DataSymbol& b) { return a.Start < b.Start; });
    }
    return {};
}

Result<void> RelocationReader::ReadAddressWords(std::int64_t relIndex, ObjectSection& section)
{
    const auto relocations = Region(relIndex, "relocation");
    if (!relocations)
        return Failure{relocations.Why()};
    SourceReader rel(*relocations);
    for (std::int64_t at = 0; at + elf::RelSize <= static_cast<std::int64_t>(relocations->size());
         at += elf::RelSize) {
        rel.Seek(at + elf::r_offset);
        section.AddressWords.push_back(rel.ReadU32());
    }
    std::sort(section.AddressWords.begin(), section.AddressWords.end());
    return {};
}

} // namespace

bool TextRelocations::BuildsSectionAddress(std::uint64_t word) const
{
    auto at = std::lower_bound(Entries.begin(), Entries.end(), word,
                               [](const TextRelocation& r, std::uint64_t w) { return r.Word < w; });
    for (; at != Entries.end() && at->Word == word; ++at) {
        if (at->Type == elf::R_MIPS_HI16 && at->Section != NoSection)
            return true;
    }
    return false;
}

Result<TextRelocations> ReadTextRelocations(std::span<const std::uint8_t> bytes, const SectionTable& table,
                                            std::uint32_t textIndex, Word textAddress, std::uint32_t textSize)
{
    return RelocationReader(bytes, table).Read(textIndex, textAddress, textSize);
}

} // namespace divevavavozo
