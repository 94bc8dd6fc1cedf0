#include "engine/mips/carriednotes.h"

#include "engine/common/limitedwarnings.h"
#include "engine/mips/codeowners.h"

#include <optional>

namespace divevavavozo {

Diagnostics LeftLuiWarnings(std::span<const BlockWords> words, const ElfScanResult& scan)
{
    Diagnostics warnings;
    LimitedWarnings left(warnings, "addresses of the object's sections");
    std::optional<CodeOwners> owners; // made for the first warning only
    for (const auto& block : words) {
        for (const auto& note : block.Luis) {
            if (note.Travels)
                continue;
            left.Add([&] {
                const Word at = scan.AddressOf(note.Word);
                if (!owners)
                    owners.emplace(scan);
                return owners->Owner(at) + " builds an address in " + note.Section + " (the word at " + HexText(at) +
                       "), which does not move with the block: " + note.Why;
            });
        }
    }
    left.Summarise();
    return warnings;
}

std::vector<std::string> GrowthLines(const BlockPlan& plan, std::span<const BlockWords> words)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& block = words[i];
        const std::size_t added = block.Appended.size();
        if (added == 0)
            continue;
        std::string line = plan.Blocks[i].Name + " grew by " + std::to_string(added) + " words:";
        for (const auto& carried : block.Carried)
            line += " " + CarriesPhrase(carried) + ",";
        line += " " + std::to_string(block.Stubs) + (block.Stubs == 1 ? " stub" : " stubs");
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace divevavavozo
