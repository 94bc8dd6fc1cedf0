/*
 * Runs the two file dialogs that start a conversion and remembers the folders they ended in.
 * SelectFiles drives the rest: a source, given or asked for, leads to a suggested start for the
 * destination dialog, then to the names in ChosenFiles and a fresh listing. The path helpers cut
 * text only and never touch the disk. FilterPairs stands apart, splitting the filter strings that
 * SelectFiles hands to the dialogs.
 */
#include "ui/core/fileselection.h"

#include "engine/delivery/destinationname.h"

#include <cstddef>
#include <utility>

namespace divevavavozo::ui {

namespace {

constexpr std::string_view SourceFolderKey = "sourceFolder";
// The folder last written to, and the folder of the object it was written
// for: a user who keeps the BASIC files beside the objects, or in a folder of
// their own, finds the .BAS dialog where they keep them.
constexpr std::string_view DestinationFolderKey = "destinationFolder";
constexpr std::string_view DestinationForKey = "destinationFolderFor";

std::string_view FileNameOf(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

DialogStart DestinationStart(const FolderMemory& folders, std::string_view source)
{
    const std::string sourceFolder = FolderOf(source);
    // The remembered destination counts only if it was kept for this same source folder; otherwise
    // the source's own folder is used.
    std::string folder = folders.Recall(DestinationForKey) == sourceFolder ? folders.Recall(DestinationFolderKey) : "";
    if (folder.empty())
        folder = sourceFolder;
    return {std::move(folder), SuggestedDestination(source)};
}

} // namespace

std::string FolderOf(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos)
        return {};
    // "/" and "C:\\" stay roots.
    const bool root = slash == 0 || (slash == 2 && path[1] == ':');
    // The slash at index 2 of "C:\a.elf" is kept, giving "C:\", since "C:" alone is no root;
    // "C:\x\a.elf" gives "C:\x".
    return std::string(path.substr(0, root ? slash + 1 : slash));
}

std::string SuggestedDestination(std::string_view source)
{
    const std::string_view name = FileNameOf(source);
    const auto dot = name.find_last_of('.');
    // A dot at index 0 starts a name, not an extension: ".elf" gives ".elf.bas", while
    // "lcd.v2.elf" gives "lcd.v2.bas".
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot)) + ".bas";
}

bool SelectFiles(FileDialogs& dialogs, FolderMemory& folders, ChosenFiles& files, ListingPane& listing,
                 std::string_view givenSource)
{
    std::string source = givenSource.empty() ? dialogs.OpenFile(".ELF file", "ELF File|*.elf|All files (*.*)|*.*",
                                                                {folders.Recall(SourceFolderKey), ""})
                                             : std::string(givenSource);
    if (source.empty())
        return false;
    // Kept before the second dialog, so the source folder is remembered even if that one is
    // cancelled.
    folders.Keep(SourceFolderKey, FolderOf(source));
    const std::string chosen =
        dialogs.SaveFile(".BAS file", "BAS File|*.bas|All files (*.*)|*.*", DestinationStart(folders, source));
    // Both keys are written together or not at all, so the remembered pair always belongs to one
    // choice.
    if (!chosen.empty()) {
        folders.Keep(DestinationFolderKey, FolderOf(chosen));
        folders.Keep(DestinationForKey, FolderOf(source));
    }
    DestinationName destination = NameDestination(chosen);
    files.SourcePath = std::move(source);
    files.DestinationPath = std::move(destination.DestinationPath);
    files.BaseName = std::move(destination.BaseName);

    listing.Clear();
    ListChosenFiles(files, "'  Select Merge or Join to start processing", listing);
    return true;
}

std::vector<FilterPair> FilterPairs(std::string_view filters)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filters.find('|', start);
        // Without a further bar the count is huge and substr stops at the end, which takes the
        // last part whole.
        parts.push_back(filters.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // The pairs are views into the caller's text, which must outlive them.
    std::vector<FilterPair> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.push_back({parts[i], parts[i + 1]});
    return pairs;
}

} // namespace divevavavozo::ui
