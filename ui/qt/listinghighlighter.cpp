#include "ui/qt/listinghighlighter.h"

#include <QColor>
#include <QTextCharFormat>

namespace divevavavozo::ui {

namespace {

QTextCharFormat LevelFormat(Severity level)
{
    QTextCharFormat format;
    switch (level) {
    case Severity::Note:
        format.setForeground(QColor(0x1F, 0x5F, 0x99));
        break;
    case Severity::Warning:
        format.setForeground(QColor(0x9A, 0x52, 0x00));
        break;
    case Severity::Error:
        format.setForeground(QColor(0xC0, 0x00, 0x00));
        format.setFontWeight(QFont::Bold);
        break;
    }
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
