/*
 * Shows the help text in a modal Qt message box wide enough that no line wraps. One list of lines
 * serves both the text and the measuring: HelpText joins it for the box, and WidestLine finds the
 * width the label needs. ShowHelp sets that width on the label before it opens the box.
 */
#include "help.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

namespace divevavavozo::ui {

namespace {

const QStringList& HelpLines()
{
    // Built on the first call and kept, so the returned reference stays valid and later calls
    // build nothing.
    static const QStringList lines{
        QStringLiteral("When choosing the name of the file for the Basic output, "),
        QStringLiteral("if you don't specify any extension, '.BAS' will be appended automatically."),
        QString(),
        QStringLiteral("Choose 'Join' Or 'Merge' To define the output format"),
        QStringLiteral("'Join' is typically used For individual CFunctions, each function in the .ELF file"),
        QStringLiteral("is given its own header, all the CFunctions are output to a single file but can"),
        QStringLiteral("then be copied and pasted as required. When 'Join' is chosen the 'main' function"),
        QStringLiteral("is a dummy And is Not included in the output."),
        QStringLiteral("'Merge' is used For CFunctions such as drivers where one C function can"),
        QStringLiteral("be called from another."),
        QString(),
        QStringLiteral("You can rerun with the same input and destination files"),
        QStringLiteral("by selecting 'Join' or 'Merge' again."),
        QString(),
        QStringLiteral("'New' will allow you to select different source (ELF) and destination (BAS) files."),
        QString(),
        QStringLiteral("As well as writing to the destination BAS file, the output is copied to the clipboard."),
    };
    return lines;
}

// The widest line depends on the font as well as the letters, so each is measured in pixels with
// the metrics given, not by its length.
int WidestLine(const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString& line : HelpLines())
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

QString HelpText()
{
    return HelpLines().join(u'\n');
}

void ShowHelp(QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Help:"), HelpText(), QMessageBox::Ok, parent);
    // The text is shown as written, with no guess whether it is markup.
    box.setTextFormat(Qt::PlainText);
    // A message box wraps text wider than about 500 pixels; each of these
    // lines is to show whole.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        // The box may hold other labels, so the one to widen is found by its text. Its own font
        // metrics are used, since its font can differ from the parent's.
        if (label->text() == box.text())
            label->setMinimumWidth(WidestLine(label->fontMetrics()));
    }
    // Blocks until the user closes the box, which is why a local object is enough.
    box.exec();
}

} // namespace divevavavozo::ui
