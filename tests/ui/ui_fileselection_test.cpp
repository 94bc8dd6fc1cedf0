#include "tests/support/answeringdialogs.h"
#include "tests/support/fakes.h"
#include "ui/core/fileselection.h"
#include "ui/qt/qtfiledialogs.h"
#include "tests/ui/qtstrings.h"

#include <QTest>

using divevavavozo::ChosenFiles;
using divevavavozo::testing::AnsweringDialogs;
using divevavavozo::testing::Q;
using divevavavozo::testing::RecordingListing;
using divevavavozo::ui::QtNameFilters;
using divevavavozo::ui::SelectFiles;

namespace {

const ChosenFiles Earlier{"/old/old.elf", "/old/old.bas", "old"};

QStringList ChoiceListing(const QString& source, const QString& destination)
{
    return {"'  processing " + source, "'  saving to  " + destination, " ",
            "'  Select Merge or Join to start processing", " "};
}

} // namespace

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
        QTest::newRow("two dots") << "/d/lcd.drv.bas" << "/d/lcd.drv.bas" << "lcd";
    }
    void NamesTheDestination()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, destination);
        QFETCH(QString, baseName);
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", chosen.toStdString()};
        ChosenFiles files = Earlier;
        RecordingListing listing;
        listing.Lines = {"left over"};

        SelectFiles(dialogs, files, listing);

        QCOMPARE(Q(files.SourcePath), "/src/crossblock.elf");
        QCOMPARE(Q(files.DestinationPath), destination);
        QCOMPARE(Q(files.BaseName), baseName);
        QCOMPARE(Q(listing.Lines), ChoiceListing("/src/crossblock.elf", destination));
    }

    void AsksForTheSourceThenTheDestination()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd"};
        ChosenFiles files;
        RecordingListing listing;

        SelectFiles(dialogs, files, listing);

        QCOMPARE(dialogs.Questions.size(), std::size_t{2});
        QVERIFY(!dialogs.Questions[0].Save);
        QCOMPARE(Q(dialogs.Questions[0].Title), ".ELF file");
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
        ChosenFiles files = Earlier;
        RecordingListing listing;

        SelectFiles(dialogs, files, listing, "/src/sample.elf");

        QCOMPARE(dialogs.Questions.size(), std::size_t{1});
        QVERIFY(dialogs.Questions[0].Save);
        QCOMPARE(Q(dialogs.Questions[0].Title), ".BAS file");
        QCOMPARE(Q(files.SourcePath), "/src/sample.elf");
        QCOMPARE(Q(files.DestinationPath), "/d/lcd.bas");
        QCOMPARE(Q(listing.Lines), ChoiceListing("/src/sample.elf", "/d/lcd.bas"));
    }

    void CancelledSourceStopsWithAnEmptyListing()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {""};
        ChosenFiles files = Earlier;
        RecordingListing listing;
        listing.Lines = {"left over"};

        SelectFiles(dialogs, files, listing);

        QCOMPARE(dialogs.Questions.size(), std::size_t{1});
        QVERIFY(files.SourcePath.empty());
        QCOMPARE(Q(files.DestinationPath), Q(Earlier.DestinationPath));
        QCOMPARE(Q(files.BaseName), Q(Earlier.BaseName));
        QVERIFY(listing.Lines.empty());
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
        QTest::newRow("several patterns") << "Objects|*.elf;*.o" << QStringList{"Objects (*.elf *.o)"};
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

QTEST_GUILESS_MAIN(FileSelectionTest)
#include "ui_fileselection_test.moc"
