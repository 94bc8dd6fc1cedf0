#include "ui/core/session.h"

#include "engine/common/diagnostic.h"
#include "engine/delivery/utf8path.h"
#include "engine/run.h"

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace divevavavozo::ui {

namespace {

constexpr std::string_view Program = "DivevaVavozo";
// Apart from the window's own title, so that one can tell them apart.
constexpr std::string_view BoxTitle = "DivevaVavozo: error";

bool Exists(std::string_view utf8)
{
    std::error_code failed;
    return std::filesystem::exists(PathFromUtf8(utf8), failed);
}

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void Session::Start(std::string_view givenSource)
{
    if (!givenSource.empty() && !Exists(givenSource)) {
        services_.Boxes.ShowError(BoxTitle, std::string(givenSource) +
                                               " does not exist.\n\nChoose the object in the .ELF file dialog.");
        givenSource = {};
    }
    Choose(givenSource);
}

void Session::Choose(std::string_view givenSource)
{
    if (SelectFiles(services_.Dialogs, services_.Folders, files_, services_.Listing, givenSource)) {
        report_ = {};
        levels_.clear();
    }
    services_.Listing.Flush();
}

void Session::Convert(ConversionMode mode)
{
    if (files_.SourcePath.empty()) {
        Choose({});
        if (files_.SourcePath.empty())
            return;
    }
    lastMode_ = mode;
    WholeTextClipboard& clipboard = services_.Clipboard;
    // What the system refuses a run ends that run, with its cause in the
    // listing, and leaves the window as it was; the file being written is
    // dropped as the run unwinds.
    const auto refused = [this](const std::string& why) {
        report_ = {};
        report_.Outcome = RunOutcome::SourceFailed;
        Report(services_.Listing, report_.Problems, {DiagnosticKind::SystemRefused, why + "; no file was replaced"});
    };
    try {
        report_ = ConversionRun(mode, files_, {services_.Listing, &clipboard, services_.Time}, rules_);
    } catch (const std::bad_alloc&) {
        refused("there is not enough memory for this run");
    } catch (const std::system_error& error) {
        refused(std::string("the system refused this run a thread (") + error.what() + ")");
    }
    if (report_.Outcome == RunOutcome::Converted)
        clipboard.Publish();
    else
        clipboard.Discard();
    // Known before the lines reach the control, which colours them as they come.
    levels_ = LevelsOfLines(report_.Problems);
    services_.Listing.Flush();
    failureTold_ = false;
}

void Session::TellFailure()
{
    if (failureTold_)
        return;
    failureTold_ = true;
    if (const auto failure = RunFailureText(report_, files_, "\n"))
        services_.Boxes.ShowError(BoxTitle, *failure);
}

std::optional<Severity> Session::LevelOfLine(std::string_view line) const
{
    const auto found = levels_.find(std::string(line));
    if (found == levels_.end())
        return std::nullopt;
    return found->second;
}

std::string Session::Title() const
{
    if (files_.SourcePath.empty())
        return std::string(Program);
    return FileNameOf(files_.SourcePath) + " - " + std::string(Program);
}

} // namespace divevavavozo::ui
