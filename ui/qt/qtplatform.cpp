#include "ui/qt/qtplatform.h"

#include "ui/qt/qstringutf8.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace divevavavozo::ui {

void QtListingPane::ClearControl()
{
    pane_.clear();
}

void QtListingPane::AppendToControl(std::string_view utf8)
{
    QTextCursor end(pane_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(FromUtf8(utf8));
    // At the start of the last line, so the view follows the listing down
    // without scrolling sideways to the end of a long line.
    pane_.setTextCursor(QTextCursor(pane_.document()->lastBlock()));
    pane_.ensureCursorVisible();
}

void QtClipboard::SetText(std::string_view utf8)
{
    QGuiApplication::clipboard()->setText(FromUtf8(utf8));
}

DateTime LocalClock::Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

} // namespace divevavavozo::ui
