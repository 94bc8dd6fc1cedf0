#pragma once

#include "engine/common/platform.h"
#include "engine/run.h"

#include <string>
#include <vector>

namespace divevavavozo {

struct ProgramUpdateReport {
    // Converted once the program holds the new blocks; every problem of the
    // conversion and of the update, also shown in the listing.
    RunReport Run;
    // What was done, block by block, also shown in the listing.
    std::vector<std::string> Done;
};

// Converts the chosen source and puts its blocks into the BASIC program
// files.DestinationPath, which is replaced atomically, and only when its
// bytes change. A program that cannot be updated is kept as it was.
ProgramUpdateReport UpdateProgramFile(ConversionMode mode, const ChosenFiles& files, ListingPane& listing,
                                      Clock& clock, RunRules rules = {});

} // namespace divevavavozo
