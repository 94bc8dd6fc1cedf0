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
    if (pendingLines_ > 0)
        pending_ += '\n';
    pending_ += line;
    ++pendingLines_;
}

void QtListingPane::Flush()
{
    if (pendingLines_ == 0)
        return;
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

void QtClipboard::SetText(std::string_view utf8)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

DateTime LocalClock::Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

} // namespace divevavavozo::ui
