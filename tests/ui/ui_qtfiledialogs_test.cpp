// Qt's dialogs as the program sets them up; a zero timer answers them, so
// nothing waits for a person.

#include "ui/qt/qtfiledialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

using divevavavozo::ui::DialogStart;
using divevavavozo::ui::QtFileDialogs;
using divevavavozo::ui::QtNameFilters;

namespace {

struct Seen {
    QString Title;
    QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode Files = QFileDialog::ExistingFile;
    bool ConfirmsOverwrite = true;
    QString DefaultSuffix;
    QStringList NameFilters;
    QString SelectedNameFilter;
    QStringList Shown; // the file type choices as the user reads them
    QString OtherModal; // a box the dialog should not have shown
    QString Folder;
    QString TypedName; // in the file name field as it opens
};

// Runs `ask` while a zero timer notes the file dialog's settings and then
// answers it with `answer` (empty: cancel). Any other modal box is noted and
// closed, and a refused answer cancels, so a fault cannot hang the test.
Seen Answering(const QString& answer, const std::function<void()>& ask)
{
    Seen seen;
    bool answering = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || answering)
            return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            seen.OtherModal = modal->metaObject()->className();
            if (auto* box = qobject_cast<QDialog*>(modal))
                box->reject();
            return;
        }
        if (dialog->property("answered").toBool()) {
            dialog->reject(); // still open: the answer was refused
            return;
        }
        dialog->setProperty("answered", true);
        seen = {dialog->windowTitle(), dialog->acceptMode(), dialog->fileMode(),
                !dialog->testOption(QFileDialog::DontConfirmOverwrite), dialog->defaultSuffix(),
                dialog->nameFilters(), dialog->selectedNameFilter(), {}, {}, dialog->directory().absolutePath(), {}};
        if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.TypedName = name->text();
        if (const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i)
                seen.Shown.append(types->itemText(i));
        }
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(answer);
        // Outside this handler, so that a box the dialog opens meets the timer again.
        answering = true;
        QMetaObject::invokeMethod(
            dialog,
            [&answering, dialog] {
                answering = false;
                QMetaObject::invokeMethod(dialog, "accept"); // protected, but a slot
            },
            Qt::QueuedConnection);
    });
    timer.start();
    ask();
    return seen;
}

} // namespace

class QtFileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void AsksWithoutChecksOrQuestions_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("fileName"); // empty: cancel
        QTest::addColumn<bool>("exists");
        QTest::newRow("open a file that exists") << false << "crossblock.elf" << true;
        QTest::newRow("open a name that does not exist") << false << "missing.elf" << false;
        QTest::newRow("open cancelled") << false << "" << false;
        QTest::newRow("save over a file, no question") << true << "old.bas" << true;
        QTest::newRow("save a new name, no suffix added") << true << "lcd" << false;
        QTest::newRow("save cancelled") << true << "" << false;
    }
    void AsksWithoutChecksOrQuestions()
    {
        QFETCH(bool, save);
        QFETCH(QString, fileName);
        QFETCH(bool, exists);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = fileName.isEmpty() ? QString() : folder.filePath(fileName);
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const std::string filters = "BAS File|*.bas|All files (*.*)|*.*";
        QWidget parent;
        QtFileDialogs dialogs(&parent);
        std::string chosen = "not asked";

        const Seen seen = Answering(path, [&] {
            chosen = save ? dialogs.SaveFile(".BAS file", filters, {}) : dialogs.OpenFile(".BAS file", filters, {});
        });

        QCOMPARE(QString::fromStdString(chosen), QDir::toNativeSeparators(path));
        QCOMPARE(seen.OtherModal, QString());
        QCOMPARE(seen.Title, QStringLiteral(".BAS file"));
        QCOMPARE(seen.Mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(seen.Files, QFileDialog::AnyFile);
        QVERIFY(!seen.ConfirmsOverwrite);
        QCOMPARE(seen.DefaultSuffix, QString());
        QCOMPARE(seen.NameFilters, QtNameFilters(filters));
        // With the patterns hidden, Qt names the selected filter as shown.
        QVERIFY2(seen.SelectedNameFilter.startsWith(QStringLiteral("BAS File")), qPrintable(seen.SelectedNameFilter));
        QCOMPARE(seen.Shown, (QStringList{"BAS File", "All files (*.*)"}));
    }

    void OpensInTheFolderGivenWithTheNameSuggested_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("save, a name suggested") << true << true << "lcd.bas";
        QTest::newRow("open, no name") << false << true << "";
        QTest::newRow("a folder that is gone") << true << false << "lcd.bas";
    }
    void OpensInTheFolderGivenWithTheNameSuggested()
    {
        QFETCH(bool, save);
        QFETCH(bool, folderExists);
        QFETCH(QString, suggested);
        QTemporaryDir folder;
        const QString given = folderExists ? folder.path() : folder.filePath(QStringLiteral("gone"));
        const DialogStart start{given.toStdString(), suggested.toStdString()};
        QWidget parent;
        QtFileDialogs dialogs(&parent);
        const std::string filters = "BAS File|*.bas";

        const Seen seen = Answering(QString(), [&] {
            (void)(save ? dialogs.SaveFile(".BAS file", filters, start) : dialogs.OpenFile(".ELF file", filters, start));
        });

        QCOMPARE(seen.Folder == QDir(folder.path()).absolutePath(), folderExists);
        QCOMPARE(seen.TypedName, suggested);
    }
};

QTEST_MAIN(QtFileDialogsTest)
#include "ui_qtfiledialogs_test.moc"
