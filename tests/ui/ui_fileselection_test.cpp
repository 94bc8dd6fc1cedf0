/*
 * Checks how SelectFiles turns scripted dialog answers into chosen files, kept folders and listing
 * lines, and how QtNameFilters rewrites filter strings. A test queues answers in AnsweringDialogs,
 * calls SelectFiles, then looks at the recorded questions and at the files, folders and listing it
 * passed in. The answers are taken in the order of the dialogs: source first, then destination,
 * unless the source is given. An empty answer stands for Cancel, which ends the selection at the
 * source dialog but not at the destination dialog. Only DialogsOpenInTheFoldersLastUsed carries
 * state from one row to the next.
 */
#include "tests/support/answeringdialogs.h"
#include "tests/support/fakes.h"
#include "ui/core/fileselection.h"
#include "ui/qt/qtfiledialogs.h"
#include "tests/ui/qtstrings.h"

#include <QTest>

using divevavavozo::ChosenFiles;
using divevavavozo::testing::AnsweringDialogs;
using divevavavozo::testing::KeptFolders;
using divevavavozo::ui::DialogStart;
using divevavavozo::testing::Q;
using divevavavozo::testing::RecordingListing;
using divevavavozo::ui::QtNameFilters;
using divevavavozo::ui::SelectFiles;

namespace {

// None of these values is expected after a successful selection, so a field left unset shows up as
// a mismatch.
const ChosenFiles Earlier{"/old/old.elf", "/old/old.bas", "old"};

// The blank lines hold one space, and "saving to" is followed by two; the comparison is exact.
QStringList ChoiceListing(const QString& source, const QString& destination)
{
    return {"'  processing " + source, "'  saving to  " + destination, " ",
            "'  Select Merge or Join to start processing", " "};
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds.
class FileSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void NamesTheDestination_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("baseName");
        // The naming rules themselves are the engine's and tested there; these
        // rows show that the choice goes through them.
        QTest::newRow("cancelled") << "" << "" << "test";
        QTest::newRow("no dot gets .bas") << "/d/lcd" << "/d/lcd.bas" << "lcd";
        // The path already ends in .bas and stays as it is, while the base name stops at the first
        // dot: lcd, not lcd.drv.
        QTest::newRow("two dots") << "/d/lcd.drv.bas" << "/d/lcd.drv.bas" << "lcd";
    }
    void NamesTheDestination()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, destination);
        QFETCH(QString, baseName);
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", chosen.toStdString()};
        KeptFolders folders;
        ChosenFiles files = Earlier;
        RecordingListing listing;
        // This line must be gone afterwards: the selection clears the pane before it writes its
        // own five lines.
        listing.Lines = {"left over"};

        SelectFiles(dialogs, folders, files, listing);

        QCOMPARE(Q(files.SourcePath), "/src/crossblock.elf");
        // For the cancelled row this is empty, so the earlier /old/old.bas must not survive a
        // cancelled save dialog.
        QCOMPARE(Q(files.DestinationPath), destination);
        QCOMPARE(Q(files.BaseName), baseName);
        QCOMPARE(Q(listing.Lines), ChoiceListing("/src/crossblock.elf", destination));
    }

    void AsksForTheSourceThenTheDestination()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd"};
        KeptFolders folders;
        ChosenFiles files;
        RecordingListing listing;

        SelectFiles(dialogs, folders, files, listing);

        QCOMPARE(dialogs.Questions.size(), std::size_t{2});
        QVERIFY(!dialogs.Questions[0].Save);
        QCOMPARE(Q(dialogs.Questions[0].Title), ".ELF file");
        // Descriptions and patterns alternate between the bars, the form that QtNameFilters takes
        // apart below.
        QCOMPARE(Q(dialogs.Questions[0].Filters), "ELF File|*.elf|All files (*.*)|*.*");
        QVERIFY(dialogs.Questions[1].Save);
        QCOMPARE(Q(dialogs.Questions[1].Title), ".BAS file");
        QCOMPARE(Q(dialogs.Questions[1].Filters), "BAS File|*.bas|All files (*.*)|*.*");
    }

    // The window's command line names the source: only the destination is asked for.
    void GivenSourceAsksOnlyForTheDestination()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/d/lcd"};
        KeptFolders folders;
        ChosenFiles files = Earlier;
        RecordingListing listing;

        SelectFiles(dialogs, folders, files, listing, "/src/sample.elf");

        QCOMPARE(dialogs.Questions.size(), std::size_t{1});
        QVERIFY(dialogs.Questions[0].Save);
        QCOMPARE(Q(dialogs.Questions[0].Title), ".BAS file");
        QCOMPARE(Q(files.SourcePath), "/src/sample.elf");
        QCOMPARE(Q(files.DestinationPath), "/d/lcd.bas");
        QCOMPARE(Q(listing.Lines), ChoiceListing("/src/sample.elf", "/d/lcd.bas"));
    }

    // New, then Cancel: the files chosen before and their listing stay.
    void CancelledSourceKeepsTheFilesAndTheListing()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {""};
        KeptFolders folders;
        ChosenFiles files = Earlier;
        RecordingListing listing;
        listing.Lines = {"the earlier run"};

        // A cancelled source makes the call return false, and the destination is not asked for.
        QVERIFY(!SelectFiles(dialogs, folders, files, listing));

        QCOMPARE(dialogs.Questions.size(), std::size_t{1});
        QCOMPARE(Q(files.SourcePath), Q(Earlier.SourcePath));
        QCOMPARE(Q(files.DestinationPath), Q(Earlier.DestinationPath));
        QCOMPARE(Q(files.BaseName), Q(Earlier.BaseName));
        QCOMPARE(Q(listing.Lines), QStringList{"the earlier run"});
        QVERIFY(folders.Kept.empty());
    }

    // Three choices in a row, as across runs of the program: the .ELF dialog
    // opens where the last object was; the .BAS dialog suggests the object's
    // name where the BASIC files of that folder's objects went, else beside it.
    void DialogsOpenInTheFoldersLastUsed_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("openFolder");
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QString>("suggested");
        // The rows must run in this order in one process: a later row run alone would start with
        // no kept folders and fail.
        QTest::newRow("first ever: beside the object") << "/src/lcd.elf" << "/basic/lcd.bas" << "" << "/src" << "lcd.bas";
        // /basic comes from the first row, which sent an object of /src there; the empty
        // destination is a Cancel.
        QTest::newRow("same folder: where its files went") << "/src/sound.elf" << "" << "/src" << "/basic" << "sound.bas";
        QTest::newRow("cancelled .BAS keeps that") << "/src/font.o" << "/basic/font" << "/src" << "/basic" << "font.bas";
        // The .ELF dialog still opens in /src, the folder of font.o, but /other has no BASIC
        // folder yet. The suggestion loses just the last extension: x.v2.elf gives x.v2.bas.
        QTest::newRow("another folder: beside the object") << "/other/x.v2.elf" << "/other/x.bas" << "/src" << "/other"
                                                           << "x.v2.bas";
    }
    void DialogsOpenInTheFoldersLastUsed()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, openFolder);
        QFETCH(QString, saveFolder);
        QFETCH(QString, suggested);
        // Each row's choice after those of the rows before it.
        static KeptFolders folders;
        AnsweringDialogs dialogs;
        dialogs.Answers = {source.toStdString(), destination.toStdString()};
        ChosenFiles files;
        RecordingListing listing;

        QVERIFY(SelectFiles(dialogs, folders, files, listing));

        QCOMPARE(dialogs.Questions.size(), std::size_t{2});
        QCOMPARE(Q(dialogs.Questions[0].Start.Folder), openFolder);
        QCOMPARE(Q(dialogs.Questions[0].Start.FileName), QString());
        QCOMPARE(Q(dialogs.Questions[1].Start.Folder), saveFolder);
        QCOMPARE(Q(dialogs.Questions[1].Start.FileName), suggested);
    }

    // A drop or the command line gives the source: its folder is kept for
    // the .ELF dialog as a choice there would be.
    void GivenSourceIsKeptAsTheLastFolder()
    {
        AnsweringDialogs dialogs;
        // The first answer cancels the save dialog of the first call; the other two serve the
        // second call.
        dialogs.Answers = {"", "/again/a.elf", ""};
        KeptFolders folders;
        ChosenFiles files;
        RecordingListing listing;

        QVERIFY(SelectFiles(dialogs, folders, files, listing, "/dropped/here/lcd.elf"));
        QCOMPARE(dialogs.Questions[0].Start, (DialogStart{"/dropped/here", "lcd.bas"}));
        QVERIFY(SelectFiles(dialogs, folders, files, listing));
        // The questions of both calls are kept in one list, so index 1 is the second call's .ELF
        // dialog.
        QCOMPARE(Q(dialogs.Questions[1].Start.Folder), "/dropped/here");
    }

    void TurnsFilterPairsIntoQtNameFilters_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QStringList>("nameFilters");
#ifdef _WIN32
        const QString all = QStringLiteral("All files (*.*) (*.*)");
#else
        // "*.*" would hide the names without a dot.
        const QString all = QStringLiteral("All files (*.*) (*)");
#endif
        QTest::newRow("source") << "ELF File|*.elf|All files (*.*)|*.*" << QStringList{"ELF File (*.elf)", all};
        QTest::newRow("destination") << "BAS File|*.bas|All files (*.*)|*.*" << QStringList{"BAS File (*.bas)", all};
        // Semicolons become spaces, which is how Qt separates patterns.
        QTest::newRow("several patterns") << "Objects|*.elf;*.o" << QStringList{"Objects (*.elf *.o)"};
        // A trailing description has no pattern to pair with and is dropped.
        QTest::newRow("description without pattern") << "ELF File|*.elf|Lone" << QStringList{"ELF File (*.elf)"};
        QTest::newRow("none") << "" << QStringList{};
    }
    void TurnsFilterPairsIntoQtNameFilters()
    {
        QFETCH(QString, filters);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(QtNameFilters(filters.toStdString()), nameFilters);
    }
};

// QCoreApplication is enough, since the dialogs are scripted and no window opens.
QTEST_GUILESS_MAIN(FileSelectionTest)
#include "ui_fileselection_test.moc"
