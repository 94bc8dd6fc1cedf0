/*
 * Drives the main window and its help box inside a running Qt application and compares what a user
 * meets: geometry, focus order, listing text, keys, drops and messages. A test that needs a window
 * builds its own over an AnsweringDialogs, queues Answers before it acts and counts Questions
 * afterwards, so file choices need no person. The real help box blocks its caller, so tests that
 * open it go through WhileMessageBoxShown. Qt Test runs the private slots and feeds one from the
 * rows of its _data namesake. Clipboard, palette and active window are shared by the whole
 * process.
 */
#include "tests/support/answeringdialogs.h"
#include "ui/qt/help.h"
#include "ui/qt/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using divevavavozo::testing::AnsweringDialogs;
using divevavavozo::testing::RecordingMessages;
using divevavavozo::ui::HelpText;
using divevavavozo::ui::MainWindow;
using divevavavozo::ui::ShowHelp;

namespace {

// Calls `check` on the message box once it is up, then presses its OK button,
// so that no test waits on a dialog. Gives the number of boxes seen.
int WhileMessageBoxShown(const std::function<void()>& show, const std::function<void(QMessageBox&)>& check)
{
    int seen = 0;
    QTimer timer;
    // An interval of 0 fires whenever the event loop has nothing else to do, including the nested
    // loop of a modal box. That is how the handler gets to run while show() is still blocked.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen;
        // A QCOMPARE that fails inside check returns from check alone, so the click below still
        // closes the box and show() can return.
        check(*box);
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    // Blocks until the click above has closed the box. If no box comes up, show() returns by
    // itself and the count stays 0, which the callers compare with 1.
    show();
    return seen;
}

// A key as the window system gives it, so that shortcuts see it.
void Key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event goes to the QWindow and not to a widget. windowHandle() is null until the widget
    // has a native window, so callers show the window first.
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

// Searches all descendants by object name, not just direct children, and gives null when no widget
// has that name.
QWidget* Child(QWidget& window, const char* name)
{
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

} // namespace

// No slot relies on a window left by another: each window lives on the stack of its test, declared
// after the dialogs and boxes it points to, so it is destroyed before them.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // At the size it starts with, and as it follows the window: the pane
    // keeps its margins, the buttons stay.
    void ControlsSitWhereTheyBelong_data()
    {
        // name is the object name to look up, kind the exact class name, and geometry the
        // control's rectangle in window coordinates.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        const QSize start(780, 640);
        // The margins are 5 on the left, 35 at the top, 15 on the right and 5 at the bottom: 780 -
        // 5 - 15 = 760 wide and 640 - 35 - 5 = 600 high.
        QTest::newRow("pane") << "listingPane" << "QPlainTextEdit" << start << QRect(5, 35, 760, 600) << "";
        QTest::newRow("Merge") << "mergeButton" << "QPushButton" << start << QRect(5, 5, 140, 25) << "&Merge";
        QTest::newRow("Join") << "joinButton" << "QPushButton" << start << QRect(150, 5, 140, 25) << "&Join";
        QTest::newRow("New") << "newButton" << "QPushButton" << start << QRect(300, 5, 140, 25) << "&New";
        QTest::newRow("Help") << "helpButton" << "QPushButton" << start << QRect(450, 5, 140, 25) << "&Help";
        // The same margins at 1200 x 900: 1200 - 20 = 1180 and 900 - 40 = 860.
        QTest::newRow("pane, larger") << "listingPane" << "QPlainTextEdit" << QSize(1200, 900)
                                      << QRect(5, 35, 1180, 860) << "";
        QTest::newRow("Help, larger") << "helpButton" << "QPushButton" << QSize(1200, 900)
                                      << QRect(450, 5, 140, 25) << "&Help";
        // 300 x 200 is below the minimum of 595 x 300, so the resize stops there and the pane gets
        // 595 - 20 = 575 by 300 - 40 = 260.
        QTest::newRow("pane, at the minimum") << "listingPane" << "QPlainTextEdit" << QSize(300, 200)
                                              << QRect(5, 35, 575, 260) << "";
    }
    void ControlsSitWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QSize, windowSize);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        window.show();
        // Sets the size even for the rows at 780 x 640, because on a small screen the window may
        // have started smaller.
        window.resize(windowSize);
        QWidget* control = Child(window, name.toLatin1().constData());
        QVERIFY(control);
        QCOMPARE(control->metaObject()->className(), kind);
        // mapTo gives the position relative to the window, whatever widgets may lie between the
        // two, so the rows don't depend on the nesting.
        QCOMPARE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()), geometry);
        // A button's caption includes the & that marks its mnemonic. The pane has no caption, so
        // its row expects the empty text it has before files are chosen.
        if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), caption);
        else
            QCOMPARE(qobject_cast<QPlainTextEdit*>(control)->toPlainText(), caption);
    }

    // 780 x 640 where the screen has room, centred; on a smaller screen (or
    // under scaling) as large as fits, never below its minimum.
    void WindowHasTitleSizeAndFrame()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        QCOMPARE(window.windowTitle(), QStringLiteral("DivevaVavozo"));
        const QRect available = window.screen()->availableGeometry();
        // Each side is limited by itself. With 1024 x 600 available, the width stays min(780,
        // 1008) = 780 while the height becomes min(640, 560) = 560.
        if (available.width() >= 780 + 16 && available.height() >= 640 + 40)
            QCOMPARE(window.size(), QSize(780, 640));
        else
            QCOMPARE(window.size(), QSize(std::min(780, available.width() - 16), std::min(640, available.height() - 40)));
        QCOMPARE(window.minimumSize(), QSize(595, 300));
        // QRect::center() rounds to whole pixels, so an odd difference in size can shift the
        // centre a little; one pixel over both axes together is allowed.
        const QPoint offCentre = window.geometry().center() - available.center();
        QVERIFY(offCentre.manhattanLength() <= 1);
        const Qt::WindowFlags flags = window.windowFlags();
        // CustomizeWindowHint switches off the default title bar hints, so title, system menu and
        // close button each have to be set explicitly.
        for (const Qt::WindowType wanted : {Qt::Window, Qt::CustomizeWindowHint, Qt::WindowTitleHint,
                                            Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
            QVERIFY(flags.testFlag(wanted));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // A layout would move the controls by its own rules, and the exact rectangles in
        // ControlsSitWhereTheyBelong would no longer hold.
        QVERIFY(!window.layout());
    }

    // The table and the lines of its row come after the buttons.
    void TabGoesPaneMergeJoinNewHelpTable()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        QWidget* pane = Child(window, "listingPane");
        QList<QWidget*> order{pane};
        // The focus chain is a ring, so the walk ends when it is back at the pane. It exists
        // without the window being shown.
        for (QWidget* next = pane->nextInFocusChain(); next != pane; next = next->nextInFocusChain()) {
            // The chain also holds widgets that Tab passes over. The bit test accepts StrongFocus
            // and WheelFocus too, as both contain TabFocus; widgets without an object name are
            // left out.
            if ((next->focusPolicy() & Qt::TabFocus) && next->objectName() != QString())
                order.append(next);
        }
        const QList<QWidget*> expected{pane, Child(window, "mergeButton"), Child(window, "joinButton"),
                                       Child(window, "newButton"), Child(window, "helpButton"),
                                       Child(window, "functionTable"), Child(window, "rowLines")};
        // Compares length as well as order, so a new named control that takes Tab must be added to
        // the expected list at its place.
        QCOMPARE(order, expected);
    }

    // Typing changes nothing, Tab moves on, the text can be selected and copied.
    void ListingIsReadOnlyAndTabMovesOn()
    {
        AnsweringDialogs dialogs;
        // Taken in this order: the source first, then the destination.
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd"};
        MainWindow window(&dialogs);
        window.show();
        // Qt reports a focus widget just for the active window, so the check after Tab needs the
        // window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.ChooseFiles();
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        const QString listing = pane->toPlainText();
        pane->setFocus();
        QTest::keyClicks(pane, QStringLiteral("ab"));
        QTest::keyClick(pane, Qt::Key_Backspace);
        QCOMPARE(pane->toPlainText(), listing);
        QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
        // selectedText() separates lines with U+2029 instead of a newline, so the strings differ
        // while their lengths agree. The text itself is compared through the clipboard below.
        QCOMPARE(pane->textCursor().selectedText().size(), listing.size());
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), listing);
        // An editor that takes Tab as input would insert it here. The focus must move to the first
        // button instead, with the text unchanged.
        QTest::keyClick(pane, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Child(window, "mergeButton"));
        QCOMPARE(pane->toPlainText(), listing);
    }

    void PaneShowsPlainUnwrappedFixedPitchText()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        QVERIFY(pane->isReadOnly());
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // QFontInfo describes the font that was really found, while pane->font() is merely what
        // was asked for.
        const QFontInfo font(pane->font());
        const QFontMetricsF metrics(pane->font());
        // The narrowest and the widest letters advance equally just in a fixed pitch font, which
        // keeps the columns of the listing aligned.
        QVERIFY2(metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W'), qPrintable(font.family()));
        // The family is required where it is installed; elsewhere a substitute will do as long as
        // it passes the pitch check above.
        if (QFontDatabase::hasFamily(QStringLiteral("Courier New")))
            QCOMPARE(font.family(), QStringLiteral("Courier New"));
        QCOMPARE(font.pointSize(), 10);
        QCOMPARE(font.weight(), int(QFont::Normal));
    }

    void SelectionStaysVisibleWithoutFocus()
    {
        // As a style might have it: the selection of an unfocused widget pale.
        const QPalette original = QApplication::palette();
        QPalette pale = original;
        pale.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
        pale.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
        // Must come before the window is built, so that the pane starts out from the pale colours
        // and has something to correct.
        QApplication::setPalette(pale);
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        // A copy, taken before the application palette is put back. The restore in turn precedes
        // the comparisons, because a failing QCOMPARE leaves the test at once and the pale palette
        // would stay for later tests.
        const QPalette palette = Child(window, "listingPane")->palette();
        QApplication::setPalette(original);

        // Inactive is compared with Active and not with fixed colours, so the test holds under any
        // style.
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
                 palette.color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::HighlightedText),
                 palette.color(QPalette::Active, QPalette::HighlightedText));
    }

    void HelpShowsTheInstructions()
    {
        // The text is compared exactly, including the blank at the end of the first line.
        const QStringList lines{
            "When choosing the name of the file for the Basic output, ",
            "if you don't specify any extension, '.BAS' will be appended automatically.",
            "",
            "Choose 'Join' Or 'Merge' To define the output format",
            "'Join' is typically used For individual CFunctions, each function in the .ELF file",
            "is given its own header, all the CFunctions are output to a single file but can",
            "then be copied and pasted as required. When 'Join' is chosen the 'main' function",
            "is a dummy And is Not included in the output.",
            "'Merge' is used For CFunctions such as drivers where one C function can",
            "be called from another.",
            "",
            "You can rerun with the same input and destination files",
            "by selecting 'Join' or 'Merge' again.",
            "",
            "'New' will allow you to select different source (ELF) and destination (BAS) files.",
            "",
            "As well as writing to the destination BAS file, the output is copied to the clipboard.",
        };
        // split keeps empty parts, so the blank lines count, and a newline at the end of the text
        // would add one more entry and fail.
        QCOMPARE(HelpText().split(u'\n'), lines);
    }

    void HelpIsAPlainMessageBoxWithOk()
    {
        const int seen = WhileMessageBoxShown([] { ShowHelp(nullptr); }, [](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), QStringLiteral("Help:"));
            QCOMPARE(box.text(), HelpText());
            QCOMPARE(box.textFormat(), Qt::PlainText);
            QCOMPARE(box.icon(), QMessageBox::NoIcon);
            QCOMPARE(box.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(box.isModal());
            // A message box can hold several labels. The one to measure is found by its text,
            // which equals that of the box.
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text() != box.text())
                    continue;
                // A line wider than the room inside the label would be wrapped, so each is
                // measured in the label's own font.
                for (const QString& line : box.text().split(u'\n'))
                    QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                             qPrintable("wrapped: " + line));
            }
        });
        QCOMPARE(seen, 1);
    }

    void HelpButtonLeavesTheListingAlone()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd"};
        MainWindow window(&dialogs);
        window.show();
        window.ChooseFiles();
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        const QString listing = pane->toPlainText();
        auto* help = qobject_cast<QPushButton*>(Child(window, "helpButton"));
        // Pressed twice, to show that the button works again after its box was closed and that
        // neither press touches the listing.
        for (int press = 0; press < 2; ++press) {
            const int seen = WhileMessageBoxShown([help] { help->click(); }, [&window](QMessageBox& box) {
                QCOMPARE(box.text(), HelpText());
                QCOMPARE(box.parentWidget(), &window);
            });
            QCOMPARE(seen, 1);
        }
        QCOMPARE(pane->toPlainText(), listing);
    }

    // New, then a cancelled .ELF dialog: the earlier files and listing stay.
    void NewButtonChoosesFilesAndCancelKeepsThem()
    {
        AnsweringDialogs dialogs;
        // Used up over three presses: the first takes a source and a destination, the second an
        // empty source, which cancels, and the third a source and an empty destination.
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd", "", "/src/calls.elf", ""};
        MainWindow window(&dialogs);
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        auto* newButton = qobject_cast<QPushButton*>(Child(window, "newButton"));

        newButton->click();
        QCOMPARE(pane->toPlainText().split(u'\n').first(), QStringLiteral("'  processing /src/crossblock.elf"));
        // The base name comes from the destination, not from the source, which is crossblock.
        QCOMPARE(QString::fromStdString(window.Files().BaseName), QStringLiteral("lcd"));
        QCOMPARE(window.windowTitle(), QStringLiteral("crossblock.elf - DivevaVavozo"));
        const QString chosen = pane->toPlainText();

        newButton->click(); // cancelled
        QCOMPARE(pane->toPlainText(), chosen);
        // The answer was /d/lcd; .bas was added because it had no extension.
        QCOMPARE(QString::fromStdString(window.Files().DestinationPath), QStringLiteral("/d/lcd.bas"));
        QCOMPARE(window.windowTitle(), QStringLiteral("crossblock.elf - DivevaVavozo"));

        newButton->click(); // a source, and no destination: the clipboard only
        QCOMPARE(pane->toPlainText(), QStringLiteral("'  processing /src/calls.elf\n'  saving to  \n \n"
                                                     "'  Select Merge or Join to start processing\n "));
        // Without a destination there is no name to derive, and the base name falls back to test.
        QCOMPARE(QString::fromStdString(window.Files().BaseName), QStringLiteral("test"));
        QCOMPARE(window.windowTitle(), QStringLiteral("calls.elf - DivevaVavozo"));
        // 2 + 1 + 2: the cancelled press asks for the source and then stops, without asking for a
        // destination.
        QCOMPARE(dialogs.Questions.size(), std::size_t{5});
    }

    // The keys, with the window active as a person has it.
    void KeysDoWhatTheButtonsDo()
    {
        AnsweringDialogs dialogs;
        RecordingMessages boxes;
        // Errors go to the recorder instead of a real box, which nothing would close here.
        MainWindow window(&dialogs, {}, &boxes);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        // With the focus in the listing, the shortcuts are tried while a text control could take
        // the keys for itself.
        pane->setFocus();

        int helps = WhileMessageBoxShown([&] { Key(window, Qt::Key_F1); },
                                         [](QMessageBox& box) { QCOMPARE(box.text(), HelpText()); });
        QCOMPARE(helps, 1);
        // Shortcuts need an active window, and the closed box had taken that state away.
        window.activateWindow(); // back from the box
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A mnemonic clicks its button as a person sees it: a moment later.
        helps = WhileMessageBoxShown([&] { Key(window, Qt::Key_H, Qt::AltModifier); QTest::qWait(400); },
                                     [](QMessageBox& box) { QCOMPARE(box.text(), HelpText()); });
        // The qWait inside the lambda keeps the event loop and the answering timer going until the
        // delayed click has opened the box. Without it show() could return first and the count
        // would be 0.
        QCOMPARE(helps, 1);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // This time a real fixture, because the keys below start runs that read it. The empty
        // destination keeps those runs from writing a file.
        dialogs.Answers = {DIVEVAVAVOZO_FIXTURES "/crossblock.elf", ""};
        Key(window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.Questions.size(), std::size_t{2});

        // The fourth line, after the source, the destination and a blank. value(3) gives an empty
        // string when the listing is shorter, where at(3) would assert.
        const auto modeLine = [pane] { return pane->toPlainText().split(u'\n').value(3); };
        Key(window, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(modeLine(), QStringLiteral("'  Using merge Mode"));
        Key(window, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(modeLine(), QStringLiteral("'  Using join Mode"));
        Key(window, Qt::Key_M, Qt::AltModifier);
        // Ctrl+M has done its work when Key returns, but a mnemonic clicks a moment later, so this
        // comparison is retried.
        QTRY_COMPARE(modeLine(), QStringLiteral("'  Using merge Mode"));
        // Without the clear, the merge line of the run before would satisfy the check even if
        // Return did nothing.
        pane->clear();
        Key(window, Qt::Key_Return); // the last mode again
        QCOMPARE(modeLine(), QStringLiteral("'  Using merge Mode"));
        QCOMPARE(boxes.Shown.size(), std::size_t{0});

        // Comes last, since it closes the window that the other keys need.
        Key(window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    // A file dropped on the window is the new source: only the .BAS dialog opens.
    void DroppedFileIsTheNewSource()
    {
        AnsweringDialogs dialogs;
        // One answer, for the destination. Had the drop asked for a source as well, there would be
        // two questions and the first would not be a save.
        dialogs.Answers = {"/d/dropped"};
        MainWindow window(&dialogs);
        window.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral(DIVEVAVAVOZO_FIXTURES "/calls.elf"))});
        const QPoint at(300, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent calls the handler directly, so the accepted state can be read on the next
        // line. In a real drag, a refused enter would mean that no drop follows.
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        // Retried, so the dialog may also open from the event loop after the drop event has
        // returned.
        QTRY_COMPARE(dialogs.Questions.size(), std::size_t{1});

        QVERIFY(dialogs.Questions[0].Save);
        // The suggested name is the source's with its extension replaced: calls.elf gives
        // calls.bas.
        QCOMPARE(QString::fromStdString(dialogs.Questions[0].Start.FileName), QStringLiteral("calls.bas"));
        QCOMPARE(QString::fromStdString(window.Files().SourcePath), QStringLiteral(DIVEVAVAVOZO_FIXTURES "/calls.elf"));
        QCOMPARE(QString::fromStdString(window.Files().DestinationPath), QStringLiteral("/d/dropped.bas"));
        QCOMPARE(window.windowTitle(), QStringLiteral("calls.elf - DivevaVavozo"));
    }

    // Two files, or a folder, are no source.
    void OnlyOneFileIsTakenFromADrop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        const QUrl file = QUrl::fromLocalFile(QStringLiteral(DIVEVAVAVOZO_FIXTURES "/calls.elf"));
        // The same file twice, so it is the number of URLs that counts and not whether they
        // differ.
        QTest::newRow("two files") << QList<QUrl>{file, file};
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral(DIVEVAVAVOZO_FIXTURES))};
        // Ends in .elf like a good source, but has no path on this machine.
        QTest::newRow("not local") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.elf"))};
    }
    void OnlyOneFileIsTakenFromADrop()
    {
        QFETCH(QList<QUrl>, urls);
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        // The refusal must come at the enter, while the user is still dragging, so no drop event
        // is sent.
        QVERIFY(!enter.isAccepted());
    }

    // A FILE on the command line that is not there is said before anything is asked.
    void MissingGivenSourceIsSaidFirst()
    {
        // No answers are queued, so the source dialog that follows the message counts as
        // cancelled.
        AnsweringDialogs dialogs;
        RecordingMessages boxes;
        MainWindow window(&dialogs, {}, &boxes);
        window.Start("/no/such/lcd.elf");
        QCOMPARE(boxes.Shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(boxes.Shown[0]),
                 QStringLiteral("DivevaVavozo: error: /no/such/lcd.elf does not exist.\n\nChoose the object in the .ELF file dialog."));
        // One question, and it is for opening: without a source, no destination is asked for.
        QCOMPARE(dialogs.Questions.size(), std::size_t{1});
        QVERIFY(!dialogs.Questions[0].Save);
    }
};

// Creates the QApplication that widgets, clipboard and palette need before running the slots. The
// include after it is required because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same file.
QTEST_MAIN(MainWindowTest)
#include "ui_mainwindow_test.moc"
