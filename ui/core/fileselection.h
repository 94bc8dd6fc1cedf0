#pragma once

#include "engine/run.h"

#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::ui {

// The two file dialogs. `filters` is "description|pattern|description|pattern..."
// with the first pair selected; the result is the chosen full path (UTF-8), or
// empty when the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::string OpenFile(std::string_view title, std::string_view filters) = 0;
    virtual std::string SaveFile(std::string_view title, std::string_view filters) = 0;
};

// Asks for the source object and the destination file and lists the choice.
// A cancelled source leaves the listing empty and the destination as it was.
// A source given already (the window's command line) is not asked for.
void SelectFiles(FileDialogs& dialogs, ChosenFiles& files, ListingPane& listing, std::string_view givenSource = {});

struct FilterPair {
    std::string_view Description;
    std::string_view Patterns; // separated by ';'
};

// The pairs of a filter list, in order; a description without patterns after
// it is left out.
std::vector<FilterPair> FilterPairs(std::string_view filters);

} // namespace divevavavozo::ui
