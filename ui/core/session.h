#pragma once

#include "ui/core/batchedlisting.h"
#include "engine/common/platform.h"
#include "engine/run.h"
#include "ui/core/fileselection.h"

#include <string_view>

namespace divevavavozo::ui {

// The chosen files and what the buttons do with them, whatever toolkit shows
// the window. Each action shows its listing lines in one edit at its end.
class Session {
public:
    Session(FileDialogs& dialogs, BatchedListing& listing, TextSink& clipboard, Clock& clock)
        : dialogs_(dialogs), listing_(listing), clipboard_(clipboard), clock_(clock)
    {
    }

    // What "New" does; the program also does it once at start-up, with the
    // source of its command line when one was given.
    void ChooseFiles(std::string_view givenSource = {});
    // What "Merge" and "Join" do.
    void Convert(ConversionMode mode);

    const ChosenFiles& Files() const { return files_; }

private:
    FileDialogs& dialogs_;
    BatchedListing& listing_;
    TextSink& clipboard_;
    Clock& clock_;
    ChosenFiles files_;
};

} // namespace divevavavozo::ui
