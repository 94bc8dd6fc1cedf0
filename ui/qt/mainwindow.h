#pragma once

#include "engine/run.h"
#include "ui/core/fileselection.h"
#include "ui/qt/qtplatform.h"
#include "ui/core/session.h"
#include "ui/core/windowlayout.h"

#include <QWidget>

#include <memory>
#include <string>

class QPlainTextEdit;

namespace divevavavozo::ui {

// The tool's one window: the listing pane under the Merge, Join, New and Help
// buttons, all at fixed places that resizing leaves alone.
class MainWindow final : public QWidget {
public:
    // Without dialogs of the caller's, Qt's file dialogs are used.
    explicit MainWindow(FileDialogs* dialogs = nullptr);

    // What "New" does; the program also does it once at start-up, with the
    // source of its command line when one was given.
    void ChooseFiles(const std::string& givenSource = {}) { session_.ChooseFiles(givenSource); }
    // What "Merge" and "Join" do.
    void Convert(ConversionMode mode);

    const ChosenFiles& Files() const { return session_.Files(); }

private:
    void AddButton(const ButtonLayout& layout);
    void Press(Button button);
    void Help();

    std::unique_ptr<FileDialogs> ownDialogs_;
    FileDialogs& dialogs_;
    QPlainTextEdit* pane_;
    QtListingPane listing_;
    QtClipboard clipboard_;
    LocalClock clock_;
    Session session_;
};

} // namespace divevavavozo::ui
