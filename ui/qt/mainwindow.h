#pragma once

#include "engine/run.h"
#include "ui/core/fileselection.h"
#include "ui/core/functiontable.h"
#include "ui/core/messages.h"
#include "ui/qt/qtplatform.h"
#include "ui/qt/qtwindowservices.h"
#include "ui/core/session.h"
#include "ui/core/windowlayout.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QSplitter;

namespace divevavavozo::ui {

class FunctionTableView;

// The tool's one window: the Merge, Join, New and Help buttons above the
// listing pane, which follows the window's size; after a run, the table of
// its functions and blocks shares the pane's place below the listing.
class MainWindow final : public QWidget {
public:
    // Without dialogs or boxes of the caller's, Qt's are used. The runs
    // follow `rules`.
    explicit MainWindow(FileDialogs* dialogs = nullptr, RunRules rules = {}, Messages* boxes = nullptr);
    ~MainWindow() override;

    // What the program does once at start-up, with the source of its
    // command line when one was given.
    void Start(const std::string& givenSource = {});
    // What "New" does.
    void ChooseFiles();
    // What "Merge" and "Join" do.
    void Convert(ConversionMode mode);
    // A file dropped on the window.
    void DropSource(const std::string& path);

    const ChosenFiles& Files() const { return session_.Files(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddButton(const ButtonLayout& layout);
    void AddShortcuts();
    void Press(Button button);
    void Help();
    void ShowReport();
    void ShowRow();
    void KeepOnScreen();
    void Done();

    std::unique_ptr<FileDialogs> ownDialogs_;
    std::unique_ptr<Messages> ownBoxes_;
    QtFolderMemory folders_;
    QSplitter* area_;
    QPlainTextEdit* pane_;
    QSplitter* details_;
    FunctionTableView* table_;
    QPlainTextEdit* rowLines_;
    std::vector<QWidget*> tabOrder_;
    QtListingPane listing_;
    QtClipboard clipboard_;
    LocalClock clock_;
    Session session_;
    std::vector<TableRow> rows_;
    bool placed_ = false;
};

} // namespace divevavavozo::ui
