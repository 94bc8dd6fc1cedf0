#pragma once

#include "engine/common/platform.h"
#include "engine/run.h"

#include <string>

namespace divevavavozo::cli {

struct UpdateOptions {
    ConversionMode Mode = ConversionMode::Join;
    std::string Source;
    std::string Program;
    std::string Name; // empty: the program's file name up to its first dot
    bool Listing = false;
    bool Quiet = false; // errors only
    RunRules Rules;
};

// `--update PROGRAM`: converts the source into the BASIC program's blocks.
// What was done goes to standard error, in the listing when it is shown.
// Gives the exit status.
int RunUpdate(const UpdateOptions& options, Clock& clock);

} // namespace divevavavozo::cli
