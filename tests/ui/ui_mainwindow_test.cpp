#include "tests/support/answeringdialogs.h"
#include "ui/qt/help.h"
#include "ui/qt/mainwindow.h"

#include <QApplication>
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

#include <functional>

using divevavavozo::testing::AnsweringDialogs;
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
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen;
        check(*box);
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    show();
    return seen;
}

QWidget* Child(QWidget& window, const char* name)
{
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void ControlsSitWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("pane") << "listingPane" << "QPlainTextEdit" << QRect(5, 35, 760, 600) << "";
        QTest::newRow("Merge") << "mergeButton" << "QPushButton" << QRect(5, 5, 140, 25) << "Merge";
        QTest::newRow("Join") << "joinButton" << "QPushButton" << QRect(150, 5, 140, 25) << "Join";
        QTest::newRow("New") << "newButton" << "QPushButton" << QRect(300, 5, 140, 25) << "New";
        QTest::newRow("Help") << "helpButton" << "QPushButton" << QRect(450, 5, 140, 25) << "Help";
    }
    void ControlsSitWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        window.show();
        QWidget* control = Child(window, name.toLatin1().constData());
        QVERIFY(control);
        QCOMPARE(control->metaObject()->className(), kind);
        QCOMPARE(control->geometry(), geometry);
        if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), caption);
        else
            QCOMPARE(qobject_cast<QPlainTextEdit*>(control)->toPlainText(), caption);
    }

    void WindowHasTitleSizeAndFrame()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        QCOMPARE(window.windowTitle(), QStringLiteral("DivevaVavozo"));
        QCOMPARE(window.size(), QSize(780, 640));
        const QPoint offCentre = window.geometry().center() - window.screen()->availableGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 1);
        const Qt::WindowFlags flags = window.windowFlags();
        for (const Qt::WindowType wanted : {Qt::Window, Qt::CustomizeWindowHint, Qt::WindowTitleHint,
                                            Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
            QVERIFY(flags.testFlag(wanted));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!window.layout());
    }

    void ResizingMovesNothing()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        window.show();
        for (const QSize size : {QSize(1200, 900), QSize(300, 200)}) {
            window.resize(size);
            QCOMPARE(Child(window, "listingPane")->geometry(), QRect(5, 35, 760, 600));
            QCOMPARE(Child(window, "helpButton")->geometry(), QRect(450, 5, 140, 25));
        }
    }

    void TabGoesPaneMergeJoinNewHelp()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        QWidget* pane = Child(window, "listingPane");
        QList<QWidget*> order{pane};
        for (QWidget* next = pane->nextInFocusChain(); next != pane; next = next->nextInFocusChain()) {
            if (next->focusPolicy() & Qt::TabFocus)
                order.append(next);
        }
        const QList<QWidget*> expected{pane, Child(window, "mergeButton"), Child(window, "joinButton"),
                                       Child(window, "newButton"), Child(window, "helpButton")};
        QCOMPARE(order, expected);
    }

    void PaneTakesTabsAndTyping()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        QTest::keyClicks(pane, QStringLiteral("a\tb"));
        QCOMPARE(pane->toPlainText(), QStringLiteral("a\tb"));
    }

    void PaneShowsPlainUnwrappedFixedPitchText()
    {
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        QVERIFY(!pane->isReadOnly());
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        const QFontInfo font(pane->font());
        const QFontMetricsF metrics(pane->font());
        QVERIFY2(metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W'), qPrintable(font.family()));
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
        QApplication::setPalette(pale);
        AnsweringDialogs dialogs;
        MainWindow window(&dialogs);
        const QPalette palette = Child(window, "listingPane")->palette();
        QApplication::setPalette(original);

        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
                 palette.color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::HighlightedText),
                 palette.color(QPalette::Active, QPalette::HighlightedText));
    }

    void HelpShowsTheInstructions()
    {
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
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text() != box.text())
                    continue;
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
        for (int press = 0; press < 2; ++press) {
            const int seen = WhileMessageBoxShown([help] { help->click(); }, [&window](QMessageBox& box) {
                QCOMPARE(box.text(), HelpText());
                QCOMPARE(box.parentWidget(), &window);
            });
            QCOMPARE(seen, 1);
        }
        QCOMPARE(pane->toPlainText(), listing);
    }

    void NewButtonChoosesFiles()
    {
        AnsweringDialogs dialogs;
        dialogs.Answers = {"/src/crossblock.elf", "/d/lcd", "/src/calls.elf", ""};
        MainWindow window(&dialogs);
        auto* pane = qobject_cast<QPlainTextEdit*>(Child(window, "listingPane"));
        auto* newButton = qobject_cast<QPushButton*>(Child(window, "newButton"));

        newButton->click();
        QCOMPARE(pane->toPlainText().split(u'\n').first(), QStringLiteral("'  processing /src/crossblock.elf"));
        QCOMPARE(QString::fromStdString(window.Files().BaseName), QStringLiteral("lcd"));

        newButton->click();
        QCOMPARE(pane->toPlainText(), QStringLiteral("'  processing /src/calls.elf\n'  saving to  \n \n"
                                                     "'  Select Merge or Join to start processing\n "));
        QCOMPARE(QString::fromStdString(window.Files().BaseName), QStringLiteral("test"));
        QCOMPARE(dialogs.Questions.size(), std::size_t{4});
    }
};

QTEST_MAIN(MainWindowTest)
#include "ui_mainwindow_test.moc"
