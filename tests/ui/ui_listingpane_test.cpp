/*
 * Checks the Qt side of three platform services against real Qt objects: the listing pane, the
 * clipboard and the clock. Lines given to QtListingPane wait until Flush moves them into the
 * QPlainTextEdit, and text given to QtClipboard waits until Publish. The tests therefore look at
 * the widget or the system clipboard after those calls, and in places before them, to see that
 * nothing comes out early.
 */
#include "ui/qt/qtplatform.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

using divevavavozo::DateTime;
using divevavavozo::ui::LocalClock;
using divevavavozo::ui::QtClipboard;
using divevavavozo::ui::QtListingPane;

namespace {

// Steps are told apart by comparing text, so a row cannot append a line that reads like one of
// these markers.
const QString Flush = QStringLiteral("<flush>");
const QString Clear = QStringLiteral("<clear>");

} // namespace

class ListingPaneTest : public QObject {
    Q_OBJECT

private slots:
    // Each step is a line to append, or Flush or Clear.
    void ShowsTheLinesSeparatedBySingleBreaks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("one batch") << QStringList{"a", "b", "c", Flush} << "a\nb\nc";
        QTest::newRow("two batches") << QStringList{"a", Flush, "b", "c", Flush} << "a\nb\nc";
        QTest::newRow("empty first line") << QStringList{"", "x", Flush} << "\nx";
        // After the first flush the pane's text is empty, as if nothing had been shown, yet the
        // next line must still start after a break.
        QTest::newRow("empty line alone, then more") << QStringList{"", Flush, "x", Flush} << "\nx";
        QTest::newRow("blank lines kept") << QStringList{" ", "a", " ", Flush} << " \na\n ";
        QTest::newRow("clear drops shown and pending lines")
            << QStringList{"a", Flush, "b", Clear, "c", Flush} << "c";
        QTest::newRow("nothing shown before the flush") << QStringList{"a", "b"} << "";
        QTest::newRow("a flush with nothing new") << QStringList{"a", Flush, Flush} << "a";
        QTest::newRow("UTF-8 lines") << QStringList{"'  processing /d/\u00e9t\u00e9.elf", Flush}
                                     << "'  processing /d/\u00e9t\u00e9.elf";
    }
    void ShowsTheLinesSeparatedBySingleBreaks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QPlainTextEdit pane;
        QtListingPane listing(pane);
        for (const QString& step : steps) {
            if (step == Flush)
                listing.Flush();
            else if (step == Clear)
                listing.Clear();
            else
                listing.AppendLine(step.toStdString());
        }
        QCOMPARE(pane.toPlainText(), text);
    }

    void PutsTheCaretAtTheStartOfTheLastLine()
    {
        QPlainTextEdit pane;
        QtListingPane listing(pane);
        for (int i = 0; i < 100; ++i)
            listing.AppendLine("line " + std::to_string(i));
        listing.AppendLine(std::string(500, 'x'));
        listing.Flush();
        QVERIFY(pane.textCursor().atBlockStart());
        // Blocks count from 0: the hundred numbered lines are 0 to 99, the long one is 100.
        QCOMPARE(pane.textCursor().blockNumber(), 100);
    }

    // Only once the run says it delivered; a dropped text leaves the
    // clipboard as it was, and is not given with the next.
    void ClipboardGetsUnicodeTextOncePublished()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QtClipboard clipboard;
        clipboard.Take("CFunction \u00e9");
        clipboard.Take("t\u00e9\r\n    00000000\r\n");
        clipboard.Finish();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
        clipboard.Discard();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
        clipboard.Take("CFunction \u00e9");
        clipboard.Take("t\u00e9\r\n    00000000\r\n");
        clipboard.Publish();
        // The text appears once; had the discarded pieces stayed, it would come twice.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("CFunction \u00e9t\u00e9\r\n    00000000\r\n"));
    }

    void ClockGivesLocalTime()
    {
        // The clock gives whole seconds: read at 14:07:09.600 it yields 14:07:09.000, which lies
        // before the start unless a second is allowed.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const DateTime now = LocalClock().Now();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        const QDateTime read(QDate(now.Year, now.Month, now.Day), QTime(now.Hour, now.Minute, now.Second));
        QVERIFY2(before <= read && read <= after, qPrintable(read.toString(Qt::ISODate)));
    }
};

// QPlainTextEdit and the clipboard need a full application object, which this macro creates.
QTEST_MAIN(ListingPaneTest)
#include "ui_listingpane_test.moc"
