// How long the window takes from a press of Join on a 4 MiB .text until its
// pane holds the whole listing, against the least a QPlainTextEdit needs to
// show the same text: one setPlainText. Rounds alternate the two; the last
// line gives the ratio of the medians for scripts.

#include "tests/support/answeringdialogs.h"
#include "ui/qt/mainwindow.h"
#include "bench/syntheticobject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Rounds = 7;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pane is emptied first and events handled, so neither side pays for
// the other's leftovers.
double Milliseconds(QPlainTextEdit& pane, const std::function<void()>& work)
{
    pane.clear();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool WriteObject(const QString& path)
{
    const auto bytes = divevavavozo::bench::MakeSyntheticObject({4u << 20, 5000});
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    // The window remembers the folders it was given; in a folder of the
    // bench's own, as in the tests, not in the user's settings.
    QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "window-bench: cannot make a folder for the settings\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("text4.elf"));
    if (!dir.isValid() || !WriteObject(source)) {
        std::fprintf(stderr, "window-bench: cannot write the object in %s\n", qPrintable(dir.path()));
        return 1;
    }

    divevavavozo::testing::AnsweringDialogs dialogs;
    dialogs.Answers = {source.toStdString(), dir.filePath(QStringLiteral("text4.bas")).toStdString()};
    divevavavozo::ui::MainWindow window(&dialogs);
    window.show();
    window.ChooseFiles();
    auto* pane = window.findChild<QPlainTextEdit*>(QStringLiteral("listingPane"));
    auto* join = window.findChild<QPushButton*>(QStringLiteral("joinButton"));
    if (!pane || !join) {
        std::fprintf(stderr, "window-bench: the window has no listingPane or joinButton\n");
        return 1;
    }

    // A warm-up run gives the listing that setPlainText is timed with.
    join->click();
    const QString listing = pane->toPlainText();
    const int lines = pane->blockCount();

    std::vector<double> windowRuns;
    std::vector<double> plainTexts;
    const auto timeWindow = [&] { windowRuns.push_back(Milliseconds(*pane, [&] { join->click(); })); };
    const auto timePlainText = [&] { plainTexts.push_back(Milliseconds(*pane, [&] { pane->setPlainText(listing); })); };
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            timeWindow();
            timePlainText();
        } else {
            timePlainText();
            timeWindow();
        }
    }
    // Only the stamp line's clock time may differ, never its length.
    join->click();
    if (pane->blockCount() != lines || pane->toPlainText().size() != listing.size()) {
        std::fprintf(stderr, "window-bench: a Join run left a different listing in the pane\n");
        return 1;
    }

    const double windowMs = Median(windowRuns);
    const double plainMs = Median(plainTexts);
    std::printf("window Join run, press to full pane: %.1f ms (median of %d)\n", windowMs, Rounds);
    std::printf("setPlainText of the same %d lines:   %.1f ms (median of %d)\n", lines, plainMs, Rounds);
    std::printf("ratio=%.3f\n", windowMs / plainMs);
    return 0;
}
