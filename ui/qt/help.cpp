#include "ui/qt/help.h"

#include "ui/core/helptext.h"
#include "ui/qt/qstringutf8.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <string_view>

namespace divevavavozo::ui {

namespace {

int WidestLine(const QFontMetrics& metrics)
{
    int widest = 0;
    for (const std::string_view line : HelpLines())
        widest = std::max(widest, metrics.horizontalAdvance(FromUtf8(line)));
    return widest;
}

} // namespace

QString HelpText()
{
    return FromUtf8(divevavavozo::ui::HelpText("\n"));
}

void ShowHelp(QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Help:"), HelpText(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // A message box wraps text wider than about 500 pixels; each of these
    // lines is to show whole.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.text())
            label->setMinimumWidth(WidestLine(label->fontMetrics()));
    }
    box.exec();
}

} // namespace divevavavozo::ui
