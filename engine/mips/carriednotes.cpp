#include "engine/mips/carriednotes.h"

namespace divevavavozo {

namespace {

std::string Words(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " word" : " words");
}

} // namespace

std::vector<std::string> CarriedItems(const BlockWords& block)
{
    std::vector<std::string> items;
    for (const auto& function : block.Functions)
        items.push_back(function.Name + " (" + Words(function.Words.End - function.Words.First) + ")");
    for (const auto& carried : block.Carried)
        items.push_back(carried.Name + " (" + Words(carried.Words) + ")");
    return items;
}

std::vector<std::string> GrowthLines(const BlockPlan& plan, std::span<const BlockWords> words)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& block = words[i];
        const std::size_t added = block.Appended.size();
        if (added == 0)
            continue;
        std::string line = plan.Blocks[i].Name + " grew by " + Words(added) + ":";
        const auto items = CarriedItems(block);
        for (std::size_t k = 0; k < items.size(); ++k) {
            line += k == 0 ? " carries " : " ";
            line += items[k];
            line += ',';
        }
        if (block.Stubs > 0 || items.empty())
            line += " " + std::to_string(block.Stubs) + (block.Stubs == 1 ? " stub" : " stubs");
        else
            line.pop_back(); // the last item's comma
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace divevavavozo
