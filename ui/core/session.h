#pragma once

#include "ui/core/batchedlisting.h"
#include "engine/common/platform.h"
#include "engine/run.h"
#include "ui/core/fileselection.h"
#include "ui/core/messages.h"
#include "ui/core/runfailure.h"
#include "ui/core/wholetextclipboard.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace divevavavozo::ui {

// The window's toolkit services that a session works through.
struct SessionServices {
    FileDialogs& Dialogs;
    FolderMemory& Folders;
    Messages& Boxes;
    BatchedListing& Listing;
    WholeTextClipboard& Clipboard;
    Clock& Time;
};

// The chosen files and what the buttons, keys and drops do with them,
// whatever toolkit shows the window. Each action shows its listing lines in
// one edit at its end.
class Session {
public:
    Session(SessionServices services, RunRules rules = {}) : services_(services), rules_(std::move(rules)) {}

    // What the program does once at start-up, with the source of its command
    // line when one was given; a source given that does not exist is said
    // first, and then asked for.
    void Start(std::string_view givenSource = {});
    // What "New" does. A cancelled .ELF dialog keeps the files and the listing.
    void ChooseFiles() { Choose({}); }
    // A file dropped on the window: the new source; only the .BAS dialog opens.
    void DropSource(std::string_view path) { Choose(path); }
    // What "Merge" and "Join" do. Without a source the files are asked for
    // first. The clipboard gets the text only from a run that converted.
    void Convert(ConversionMode mode);
    // What Enter runs: the last mode again (Join before any run).
    ConversionMode AgainMode() const { return lastMode_.value_or(ConversionMode::Join); }
    // After the window shows the run: a run that failed says so in a box as
    // well as in the listing, once.
    void TellFailure();

    const ChosenFiles& Files() const { return files_; }
    const RunReport& LastReport() const { return report_; }
    // The level of a listing line that shows one of the last run's problems.
    std::optional<Severity> LevelOfLine(std::string_view line) const;
    // "lcd.elf - DivevaVavozo", or the program's name before a source is chosen.
    std::string Title() const;

private:
    void Choose(std::string_view givenSource);

    SessionServices services_;
    RunRules rules_;
    ChosenFiles files_;
    RunReport report_;
    LineLevels levels_;
    std::optional<ConversionMode> lastMode_;
    bool failureTold_ = true;
};

} // namespace divevavavozo::ui
