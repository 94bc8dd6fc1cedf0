#include "engine/mips/carriednotes.h"

namespace divevavavozo {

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
