/*
 * Asks for the source and destination files in turn, stores them and lists the choice.
 */
#include "fileselection.h"

#include "delivery/destinationname.h"

#include <utility>

namespace divevavavozo::ui {

void SelectFiles(FileDialogs& dialogs, ChosenFiles& files, ListingPane& listing)
{
    // Cleared before the first dialog, so a cancelled source leaves the listing empty and
    // SourcePath empty, while DestinationPath and BaseName keep their earlier values.
    listing.Clear();
    files.SourcePath = dialogs.OpenFile(".ELF file", "ELF File|*.elf|All files (*.*)|*.*");
    if (files.SourcePath.empty())
        return;
    DestinationName destination = NameDestination(dialogs.SaveFile(".BAS file", "BAS File|*.bas|All files (*.*)|*.*"));
    files.DestinationPath = std::move(destination.DestinationPath);
    files.BaseName = std::move(destination.BaseName);

    listing.AppendLine("'  processing " + files.SourcePath);
    listing.AppendLine("'  saving to  " + files.DestinationPath);
    listing.AppendLine(" ");
    listing.AppendLine("'  Select Merge or Join to start processing");
    listing.AppendLine(" ");
}

} // namespace divevavavozo::ui
