#include "engine/elf/relocations.h"

#include "engine/elf/elfformat.h"

#include <algorithm>
#include <unordered_map>

namespace divevavavozo {

namespace {

constexpr std::size_t SectionNameLimit = 255;

class RelocationReader {
public:
    RelocationReader(ByteSpan bytes, std::span<const SectionHeader> sections, ByteSpan sectionNames)
        : bytes_(bytes), sections_(sections), sectionNames_(sectionNames)
    {
    }

    Result<TextRelocations> Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize) const;

private:
    ObjectSection Section(const SectionHeader& header) const;
    Result<std::vector<TextRelocation>> Entries(const SectionHeader& rel, Word textAddress,
                                                std::uint32_t textSize) const;

    ByteSpan bytes_;
    std::span<const SectionHeader> sections_;
    ByteSpan sectionNames_;
};

ObjectSection RelocationReader::Section(const SectionHeader& header) const
{
    ObjectSection section;
    section.Type = header.Type;
    section.Flags = header.Flags;
    section.Address = header.Address;
    section.Size = header.Size;
    section.Alignment = std::max<std::uint32_t>(header.Alignment, 1);
    section.Name = TableName(sectionNames_, header.Name, SectionNameLimit).value_or("");
    return section;
}

Result<std::vector<TextRelocation>> RelocationReader::Entries(const SectionHeader& rel, Word textAddress,
                                                               std::uint32_t textSize) const
{
    const auto relocations = SectionBytes(bytes_, rel, "relocation");
    if (!relocations)
        return relocations.Error();
    if (rel.Link == 0 || rel.Link >= sections_.size())
        return Failure{"is damaged: the sh_link of its relocation section for .text names no section"};
    const auto symbols = SectionBytes(bytes_, sections_[rel.Link], "symbol table");
    if (!symbols)
        return symbols.Error();
    const std::size_t symbolCount = symbols->size() / elf::SymbolSize;

    std::vector<TextRelocation> entries;
    std::vector<std::uint32_t> symbolOf;
    for (std::size_t at = 0; at + elf::RelSize <= relocations->size(); at += elf::RelSize) {
        const std::uint32_t offset = U32At(*relocations, at + elf::r_offset) - textAddress.Value();
        const std::uint32_t info = U32At(*relocations, at + elf::r_info);
        if (offset >= textSize || offset % 4 != 0)
            return Failure{"is damaged: a relocation of .text lies outside its words"};
        const std::uint32_t symbolIndex = info >> 8;
        if (symbolIndex >= symbolCount)
            return Failure{"is damaged: a relocation of .text names symbol " + std::to_string(symbolIndex) +
                           ", beyond its symbol table"};
        const std::uint16_t shndx = U16At(*symbols, symbolIndex * elf::SymbolSize + elf::st_shndx);
        const bool inASection = shndx != 0 && shndx < elf::SHN_LORESERVE && shndx < sections_.size();
        entries.push_back({offset / 4, static_cast<std::uint8_t>(info & 0xFF), inASection ? shndx : NoSection});
        symbolOf.push_back(symbolIndex);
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

Result<TextRelocations> RelocationReader::Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize) const
{
    TextRelocations result;
    result.TextIndex = textIndex;
    // Most objects keep no relocations: they cost one look at each type.
    const auto textRelocations = std::find_if(sections_.begin() + std::min<std::size_t>(1, sections_.size()),
                                              sections_.end(), [textIndex](const SectionHeader& header) {
                                                  return header.Type == elf::SHT_REL && header.Info == textIndex;
                                              });
    if (textRelocations == sections_.end())
        return result;
    for (const SectionHeader& header : sections_)
        result.Sections.push_back(Section(header));
    for (const SectionHeader& header : sections_) {
        if (header.Type == elf::SHT_REL && header.Info != textIndex && header.Info < sections_.size() &&
            header.Size != 0)
            result.Sections[header.Info].HoldsAddresses = true;
    }
    auto entries = Entries(*textRelocations, textAddress, textSize);
    if (!entries)
        return entries.Error();
    result.Present = true;
    result.Entries = std::move(*entries);
    // The bytes of each section a %hi names, which a block may carry.
    for (const auto& entry : result.Entries) {
        if (entry.Type != elf::R_MIPS_HI16 || entry.Section == NoSection)
            continue;
        auto& section = result.Sections[entry.Section];
        if (section.Type != elf::SHT_PROGBITS || !section.Bytes.empty() || section.Size == 0)
            continue;
        const auto bytes = SectionBytes(bytes_, sections_[entry.Section], section.Name);
        if (!bytes)
            return bytes.Error();
        section.Bytes = *bytes;
    }
    return result;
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

Result<TextRelocations> ReadTextRelocations(ByteSpan bytes, std::span<const SectionHeader> sections,
                                            ByteSpan sectionNames, std::uint32_t textIndex, Word textAddress,
                                            std::uint32_t textSize)
{
    return RelocationReader(bytes, sections, sectionNames).Read(textIndex, textAddress, textSize);
}

} // namespace divevavavozo
