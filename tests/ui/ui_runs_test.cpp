// Merge and Join as the user starts them: the window's buttons, the real
// fixture, a real destination file and the clipboard.

#include "tests/support/answeringdialogs.h"
#include "ui/qt/mainwindow.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using divevavavozo::testing::AnsweringDialogs;
using divevavavozo::testing::RecordingMessages;
using divevavavozo::ui::MainWindow;

namespace {

// The macro is a string literal, so the compiler joins it with the file name.
const QString Sample = QStringLiteral(DIVEVAVAVOZO_FIXTURES "/crossblock.elf");

// Main is declared last because it is given pointers to Dialogs and Boxes: members are built in
// order and destroyed in reverse, so both outlive it.
struct Window {
    AnsweringDialogs Dialogs;
    RecordingMessages Boxes;
    MainWindow Main{&Dialogs, {}, &Boxes};

    explicit Window(const QString& source, const QString& destination)
    {
        // Queued before ChooseFiles, which asks at once. When the constructor is done the files
        // are chosen, or the choice is cancelled if source is empty.
        Dialogs.Answers = {source.toStdString(), destination.toStdString()};
        Main.ChooseFiles();
    }

    void Press(const char* button)
    {
        // click() runs the button's handler before it returns, so the tests can read listing, file
        // and clipboard right after Press.
        Main.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    QStringList Listing() const
    {
        // An empty pane gives a list with one empty string, not an empty list.
        return Main.findChild<QPlainTextEdit*>(QStringLiteral("listingPane"))->toPlainText().split(u'\n');
    }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Opened without the Text flag, so that CR LF arrives unchanged for the line end checks. A
    // file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The listing from the stamp line to the last "End CFunction": the text the run delivered.
QStringList DeliveredPart(const QStringList& listing, const QString& baseName)
{
    // Date and time are matched by shape, since they change with each run; the base name must
    // match exactly.
    const QRegularExpression stamp(
        QStringLiteral("^'  File %1\\.bas  written \\d\\d-[A-Z][a-z]{2}-\\d{4}  \\d\\d:\\d\\d:\\d\\d$").arg(baseName));
    const qsizetype first = listing.indexOf(stamp);
    // Searched from the end, because Join writes several blocks and each ends with such a line.
    const qsizetype last = listing.lastIndexOf(QStringLiteral("End CFunction"));
    if (first < 0 || last < first)
        return {};
    // Both ends are included: from 5 to 40 makes 40 - 5 + 1 = 36 lines. When either end is
    // missing, the empty list above is returned instead.
    return listing.mid(first, last - first + 1);
}

// The text as lines, each of which must end in CR LF.
QStringList CrLfLines(const QString& text)
{
    // Gives a readable line instead of an empty list, so a failed comparison shows the reason.
    if (!text.endsWith(QStringLiteral("\r\n")))
        return {QStringLiteral("<no CR LF at the end>")};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text that ends in CR LF leaves an empty part after the last split: "a", "b" and "" for two
    // lines. A lone LF stays inside its line and makes the comparison fail.
    lines.removeLast();
    return lines;
}

} // namespace

class RunsTest : public QObject {
    Q_OBJECT

private slots:
    void DeliversToListingFileAndClipboard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<QStringList>("blocks"); // every "CFunction" header, in order
        // Join gives each function its own block, while Merge makes a single one, named lcd like
        // the destination.
        QTest::newRow("Join") << "joinButton" << "'  Using join Mode"
                              << QStringList{"CFunction lcd_pos", "CFunction lcd_put", "CFunction lcd_line"};
        QTest::newRow("Merge") << "mergeButton" << "'  Using merge Mode" << QStringList{"CFunction lcd"};
    }
    void DeliversToListingFileAndClipboard()
    {
        QFETCH(QString, button);
        QFETCH(QString, modeLine);
        QFETCH(QStringList, blocks);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Without an extension, so the run must write lcd.bas.
        const QString destination = folder.filePath(QStringLiteral("lcd"));
        Window window(Sample, destination);

        window.Press(button.toLatin1().constData());

        const QStringList listing = window.Listing();
        QCOMPARE(listing.mid(0, 4), (QStringList{"'  processing " + Sample, "'  saving to  " + destination + ".bas",
                                                 " ", modeLine}));
        const QStringList delivered = DeliveredPart(listing, QStringLiteral("lcd"));
        QVERIFY(!delivered.isEmpty());
        // The anchor keeps the "End CFunction" lines out, so the headers alone are compared, in
        // order.
        QCOMPARE(delivered.filter(QRegularExpression(QStringLiteral("^CFunction "))), blocks);

        const QByteArray file = ReadAll(destination + ".bas");
        QVERIFY(file.endsWith("End CFunction\r\n"));
        // Each LF must belong to a CR LF, and no CR may be doubled, as would happen if text
        // already holding CR LF were written in text mode on Windows.
        QVERIFY(!file.contains("\r\r") && file.count('\n') == file.count("\r\n"));
        QCOMPARE(CrLfLines(QString::fromLatin1(file)), delivered);
        // Latin-1 turns each byte into one character, so this compares the clipboard with the
        // whole file, line ends included.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(file));
        // Nothing else may remain in the folder, such as a temporary file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"lcd.bas"});
    }

    void RunsAgainOnTheSameFiles()
    {
        QTemporaryDir folder;
        // Already has its extension, which must not be added a second time.
        const QString destination = folder.filePath(QStringLiteral("sample.bas"));
        Window window(Sample, destination);

        window.Press("joinButton");
        const QStringList first = window.Listing();
        // Removed so that the file read below can come from the second run alone.
        QFile::remove(destination);
        window.Press("joinButton");
        const QStringList second = window.Listing();

        // Equal sizes show that the second run replaced the listing and did not append to it. The
        // lines themselves may differ in the time of the stamp.
        QCOMPARE(second.size(), first.size());
        QCOMPARE(second.first(), "'  processing " + Sample);
        QCOMPARE(CrLfLines(QString::fromLatin1(ReadAll(destination))), DeliveredPart(second, "sample"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"sample.bas"});
    }

    void InputMadeDuringARunIsDropped()
    {
        QTemporaryDir folder;
        Window window(Sample, folder.filePath(QStringLiteral("sample.bas")));
        auto* newButton = window.Main.findChild<QPushButton*>(QStringLiteral("newButton"));
        const QPointF centre = QRectF(newButton->rect()).center();
        // Queued before the run, so the run's end is the first to see them.
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A click needs both press and release. The event queue takes ownership of the posted
            // events, so they are not deleted here.
            QCoreApplication::postEvent(newButton, new QMouseEvent(type, centre, newButton->mapToGlobal(centre),
                                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        window.Press("joinButton");
        // Delivers whatever is still queued. A click that had survived the run would open the
        // source dialog now and make a third question.
        QCoreApplication::processEvents();

        QCOMPARE(window.Dialogs.Questions.size(), std::size_t{2}); // only the first choice's two dialogs
        QVERIFY(window.Main.isEnabled());
        QVERIFY(DeliveredPart(window.Listing(), "sample").size() > 0);
    }

    void WithoutDestinationOnlyTheClipboardGetsTheText()
    {
        QTemporaryDir folder;
        const QString copied = folder.filePath(QStringLiteral("crossblock.elf"));
        // The source is copied into the empty folder, so that the last check would also notice
        // output written beside it.
        QVERIFY(QFile::copy(Sample, copied));
        Window window(copied, QString());
        // Cleared so that text left by an earlier test cannot pass for this run's.
        QGuiApplication::clipboard()->clear();

        window.Press("joinButton");

        const QStringList listing = window.Listing();
        QCOMPARE(listing.at(1), QStringLiteral("'  saving to  "));
        // With no destination, the stamp carries the fallback name test.
        const QStringList delivered = DeliveredPart(listing, QStringLiteral("test"));
        QVERIFY(!delivered.isEmpty());
        QCOMPARE(CrLfLines(QGuiApplication::clipboard()->text()), delivered);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"crossblock.elf"});
    }

    // Merge or Join before a source was chosen asks for one, and runs on it.
    void WithoutSourceTheFilesAreAskedFor()
    {
        // Both answers are empty, so the constructor's own choice is cancelled after one question.
        Window window{QString(), QString()};
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        window.Press("joinButton"); // and cancelled
        // One question from the constructor and one from Join. The merge below adds a source and a
        // destination, which makes 4.
        QCOMPARE(window.Dialogs.Questions.size(), std::size_t{2});
        QCOMPARE(window.Listing(), QStringList{""});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

        QTemporaryDir folder;
        window.Dialogs.Answers = {Sample.toStdString(), folder.filePath(QStringLiteral("lcd")).toStdString()};
        window.Press("mergeButton");
        QCOMPARE(window.Dialogs.Questions.size(), std::size_t{4});
        QCOMPARE(window.Listing().at(3), QStringLiteral("'  Using merge Mode"));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("lcd.bas"))));
    }

    void UnreadableSourceIsReportedInTheListing()
    {
        QTemporaryDir folder;
        const QString missing = folder.filePath(QStringLiteral("missing.elf"));
        // Choosing a missing file succeeds; it is the run that finds out.
        Window window(missing, folder.filePath(QStringLiteral("out")));

        window.Press("joinButton");

        const QString last = window.Listing().last();
        QCOMPARE(last, "'  " + missing + QStringLiteral(": error: cannot be read: No such file or directory"));
        // A failed read must not leave an output file behind.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("out.bas"))));
        QCOMPARE(window.Boxes.Shown.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(window.Boxes.Shown[0]).startsWith("DivevaVavozo: error: " + missing +
                                                                          " could not be converted."),
                 window.Boxes.Shown[0].c_str());
    }

    // A file that cannot be written: the box says so and what was kept; the
    // clipboard keeps what it had, as no text was delivered.
    void FailedWriteSaysSoAndLeavesTheClipboard()
    {
        QTemporaryDir folder;
        const QString destination = folder.filePath(QStringLiteral("no/such/folder/out.bas"));
        Window window(Sample, destination);
        // A known text, so that a clipboard that was cleared or overwritten shows.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        window.Press("joinButton");

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QCOMPARE(window.Boxes.Shown.size(), std::size_t{1});
        const QString box = QString::fromStdString(window.Boxes.Shown[0]);
        // The reason from the system stands between the compared start and end and is not checked,
        // as its wording can vary.
        QVERIFY2(box.startsWith("DivevaVavozo: error: " + destination + " could not be written.\n\nerror: "), qPrintable(box));
        QVERIFY2(box.endsWith(QStringLiteral("\n\nAny earlier file of that name was kept as it was; the text is in "
                                             "the listing, and the clipboard was left as it was.")),
                 qPrintable(box));
        QVERIFY(window.Listing().last().startsWith("'  " + destination + ": error: "));

        // The same files again, once the folder is there: delivered, no box.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("no/such/folder")));
        // The window kept its files after the failed run, so pressing again is enough. The count
        // of boxes stays at 1, the one from the failure.
        window.Press("joinButton");
        QCOMPARE(window.Boxes.Shown.size(), std::size_t{1});
        QCOMPARE(CrLfLines(QGuiApplication::clipboard()->text()), CrLfLines(QString::fromLatin1(ReadAll(destination))));
    }
};

QTEST_MAIN(RunsTest)
#include "ui_runs_test.moc"
