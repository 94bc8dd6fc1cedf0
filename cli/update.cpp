#include "cli/update.h"

#include "engine/update/programfile.h"
#include "engine/delivery/destinationname.h"
#include "cli/messages.h"
#include "cli/terminalplatform.h"

#include <cstdio>

namespace divevavavozo::cli {

int RunUpdate(const UpdateOptions& options, Clock& clock)
{
    ChosenFiles files;
    files.SourcePath = options.Source;
    files.DestinationPath = options.Program;
    files.BaseName = options.Name.empty() ? NameDestination(options.Program).BaseName : options.Name;

    StderrListing listing(options.Listing);
    const ProgramUpdateReport report = UpdateProgramFile(options.Mode, files, listing, clock, options.Rules);
    listing.Flush();
    if (!options.Listing) {
        PrintProblems(report.Run, options.Quiet);
        for (const auto& done : options.Quiet ? std::vector<std::string>{} : report.Done)
            PrintMessage(done);
    }
    return report.Run.Outcome == RunOutcome::Converted ? 0 : 1;
}

} // namespace divevavavozo::cli
