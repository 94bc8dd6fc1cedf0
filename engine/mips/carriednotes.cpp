/*
 * Puts into words how far the rewrite made blocks grow. CarriedItems lists a block's carried
 * functions and sections with their sizes, and GrowthLines builds one sentence on that list for
 * each block that has appended words.
 */
#include "engine/mips/carriednotes.h"

namespace divevavavozo {

namespace {

std::string Words(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " word" : " words");
}

// "name (n words)", made in one string: a run makes one for each block.
std::string Item(const std::string& name, std::size_t words)
{
    std::string item;
    // Sixteen spare characters hold the brackets, the word "words" and up to seven digits without
    // growing the string.
    item.reserve(name.size() + 16);
    item += name;
    item += " (";
    item += std::to_string(words);
    item += words == 1 ? " word)" : " words)";
    return item;
}

} // namespace

std::vector<std::string> CarriedItems(const BlockWords& words)
{
    const BlockChanges& block = words.Changes();
    std::vector<std::string> items;
    items.reserve(block.Functions.size() + block.Carried.size());
    for (const auto& function : block.Functions)
        items.push_back(Item(function.Name, function.Words.End - function.Words.First));
    for (const auto& carried : block.Carried)
        items.push_back(Item(carried.Name, carried.Words));
    return items;
}

std::vector<std::string> GrowthLines(const BlockPlan& plan, std::span<const BlockWords> words)
{
    std::vector<std::string> lines;
    // The two lists are matched by index, so `plan.Blocks` must have an entry for each element of
    // `words`.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const BlockChanges& block = words[i].Changes();
        const std::size_t added = block.Appended.size();
        if (added == 0)
            continue;
        std::string line(plan.Blocks[i].Name);
        line += " grew by " + Words(added) + ":";
        const auto items = CarriedItems(words[i]);
        for (std::size_t k = 0; k < items.size(); ++k) {
            line += k == 0 ? " carries " : " ";
            line += items[k];
            line += ',';
        }
        // Each item leaves a comma behind it for the stub count to follow. Growth with neither
        // items nor stubs still ends in "0 stubs".
        if (block.Stubs > 0 || items.empty())
            line += " " + std::to_string(block.Stubs) + (block.Stubs == 1 ? " stub" : " stubs");
        else
            line.pop_back(); // the last item's comma
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace divevavavozo
