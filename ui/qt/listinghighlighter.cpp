#include "ui/qt/listinghighlighter.h"

#include "ui/core/levelcolours.h"

#include <QColor>
#include <QTextCharFormat>

namespace divevavavozo::ui {

namespace {

QTextCharFormat LevelFormat(Severity level)
{
    const LineStyle style = StyleOf(level);
    QTextCharFormat format;
    format.setForeground(QColor(style.Ink.Red, style.Ink.Green, style.Ink.Blue));
    if (style.Bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

void ListingHighlighter::highlightBlock(const QString& text)
{
    // Only a problem's line starts with the comment mark; the text's own
    // lines need no look-up.
    if (!text.startsWith(u'\''))
        return;
    const QByteArray utf8 = text.toUtf8();
    if (const auto level = levelOf_(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
        setFormat(0, static_cast<int>(text.size()), LevelFormat(*level));
}

} // namespace divevavavozo::ui
