/*
 * Backs the listing pane, clipboard and clock with Qt. Listing lines gather in pending_ and become
 * visible only when Flush() inserts them as one edit; clipboard text likewise waits for Finish().
 */
#include "qtseams.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace divevavavozo::ui {

void QtListingPane::Clear()
{
    pane_.clear();
    pending_.clear();
    pendingLines_ = 0;
    paneHasLines_ = false;
}

void QtListingPane::AppendLine(std::string_view line)
{
    // Tests the count, not the text: an empty first line leaves pending_ empty, yet the next line
    // still needs its separator.
    if (pendingLines_ > 0)
        pending_ += '\n';
    pending_ += line;
    ++pendingLines_;
}

void QtListingPane::Flush()
{
    if (pendingLines_ == 0)
        return;
    // The newline joins this batch to the text already there: "a" flushed, then "b", inserts
    // "\nb".
    if (paneHasLines_)
        pending_.insert(pending_.begin(), '\n');
    QTextCursor end(pane_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size())));
    // At the start of the last line, so the view follows the listing down
    // without scrolling sideways to the end of a long line.
    pane_.setTextCursor(QTextCursor(pane_.document()->lastBlock()));
    pane_.ensureCursorVisible();
    pending_.clear();
    pendingLines_ = 0;
    paneHasLines_ = true;
}

void QtClipboard::Finish()
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size())));
    text_.clear();
    text_.shrink_to_fit();
}

DateTime LocalClock::Now()
{
    // One reading gives both date and time, so they cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

} // namespace divevavavozo::ui
