#pragma once

#include "engine/run.h"

#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::ui {

// Where a file dialog opens (a folder, empty for the toolkit's choice) and
// the file name it suggests (empty for none); UTF-8.
struct DialogStart {
    std::string Folder;
    std::string FileName;

    friend bool operator==(const DialogStart&, const DialogStart&) = default;
};

// The two file dialogs. `filters` is "description|pattern|description|pattern..."
// with the first pair selected; the result is the chosen full path (UTF-8), or
// empty when the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::string OpenFile(std::string_view title, std::string_view filters, const DialogStart& start) = 0;
    virtual std::string SaveFile(std::string_view title, std::string_view filters, const DialogStart& start) = 0;
};

// Values the window keeps between runs of the program (the folders last
// used), by name; empty for one never kept.
class FolderMemory {
public:
    virtual ~FolderMemory() = default;
    virtual std::string Recall(std::string_view key) const = 0;
    virtual void Keep(std::string_view key, std::string_view value) = 0;
};

// The folder part of `path`: up to its last slash or backslash; empty when
// it has none.
std::string FolderOf(std::string_view path);

// What the .BAS dialog suggests for the object at `source`: the object's
// file name with ".bas" in place of its last extension.
std::string SuggestedDestination(std::string_view source);

// Asks for the source object (unless `givenSource` names it: a drop, or the
// window's command line) and then the destination file, and lists the
// choice. The .ELF dialog opens in the folder of the last object chosen; the
// .BAS dialog suggests the object's name in the folder last written to for
// an object of that folder, or else in the object's folder. A cancelled
// .ELF dialog changes nothing, listing included, and gives false; a
// cancelled .BAS dialog means no file (the clipboard only).
bool SelectFiles(FileDialogs& dialogs, FolderMemory& folders, ChosenFiles& files, ListingPane& listing,
                 std::string_view givenSource = {});

struct FilterPair {
    std::string_view Description;
    std::string_view Patterns; // separated by ';'
};

// The pairs of a filter list, in order; a description without patterns after
// it is left out.
std::vector<FilterPair> FilterPairs(std::string_view filters);

} // namespace divevavavozo::ui
