/*
 * Keeps remembered values in the user's settings and shows errors in a modal box. The settings
 * object is built anew for each call, so no copy is held between them.
 */
#include "ui/qt/qtwindowservices.h"

#include "ui/qt/qstringutf8.h"

#include <QMessageBox>
#include <QSettings>

namespace divevavavozo::ui {

namespace {

QSettings Settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DivevaVavozo"),
                     QStringLiteral("divevavavozo"));
}

} // namespace

std::string QtFolderMemory::Recall(std::string_view key) const
{
    // A key never stored yields an invalid QVariant, which ends up as an empty string.
    return Settings().value(FromUtf8(key)).toString().toStdString();
}

void QtFolderMemory::Keep(std::string_view key, std::string_view value)
{
    Settings().setValue(FromUtf8(key), FromUtf8(value));
}

void QtMessages::ShowError(std::string_view title, std::string_view text)
{
    QMessageBox box(QMessageBox::Critical, FromUtf8(title), FromUtf8(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace divevavavozo::ui
