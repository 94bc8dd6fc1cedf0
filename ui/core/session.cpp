#include "ui/core/session.h"

#include "engine/common/diagnostic.h"
#include "engine/run.h"

#include <new>
#include <string>
#include <system_error>

namespace divevavavozo::ui {

void Session::ChooseFiles(std::string_view givenSource)
{
    SelectFiles(dialogs_, files_, listing_, givenSource);
    listing_.Flush();
}

void Session::Convert(ConversionMode mode)
{
    // What the system refuses a run ends that run, with its cause in the
    // listing, and leaves the window as it was; the file being written is
    // dropped as the run unwinds.
    const auto refused = [this](const std::string& why) {
        listing_.AppendLine(DiagnosticListingLine({Severity::Error, why + "; no file was replaced"}));
    };
    try {
        ConversionRun(mode, files_, {listing_, &clipboard_, clock_});
    } catch (const std::bad_alloc&) {
        refused("there is not enough memory for this run");
    } catch (const std::system_error& error) {
        refused(std::string("the system refused this run a thread (") + error.what() + ")");
    }
    listing_.Flush();
}

} // namespace divevavavozo::ui
