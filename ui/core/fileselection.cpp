#include "ui/core/fileselection.h"

#include "engine/delivery/destinationname.h"

#include <cstddef>
#include <utility>

namespace divevavavozo::ui {

void SelectFiles(FileDialogs& dialogs, ChosenFiles& files, ListingPane& listing, std::string_view givenSource)
{
    listing.Clear();
    files.SourcePath = givenSource.empty() ? dialogs.OpenFile(".ELF file", "ELF File|*.elf|All files (*.*)|*.*")
                                           : std::string(givenSource);
    if (files.SourcePath.empty())
        return;
    DestinationName destination = NameDestination(dialogs.SaveFile(".BAS file", "BAS File|*.bas|All files (*.*)|*.*"));
    files.DestinationPath = std::move(destination.DestinationPath);
    files.BaseName = std::move(destination.BaseName);

    ListChosenFiles(files, "'  Select Merge or Join to start processing", listing);
}

std::vector<FilterPair> FilterPairs(std::string_view filters)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filters.find('|', start);
        parts.push_back(filters.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    std::vector<FilterPair> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.push_back({parts[i], parts[i + 1]});
    return pairs;
}

} // namespace divevavavozo::ui
