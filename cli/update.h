#pragma once

#include "cli/messages.h"
#include "engine/common/platform.h"
#include "engine/run.h"

#include <string>
#include <vector>

namespace divevavavozo::cli {

struct UpdateOptions {
    ConversionMode Mode = ConversionMode::Join;
    std::vector<std::string> Sources;
    std::string Program;
    std::string Name; // empty: the program's file name up to its first dot
    bool Listing = false;
    bool Quiet = false; // errors only
    RunRules Rules;
    bool Verbose = false; // also name the blocks of the program left as they were
};

// `--update PROGRAM`: converts each source and puts all their blocks into
// the BASIC program, in one replacement of it. What was done goes to
// standard error once it is done ("game.bas: replaced lcd_pos"), in the
// listing when it is shown; the blocks left as they were only when Verbose,
// since under make -j every other update leaves them. Gives the exit status.
int RunUpdate(const UpdateOptions& options, Clock& clock, const MessageOptions& messageOptions);

} // namespace divevavavozo::cli
