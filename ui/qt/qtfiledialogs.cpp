#include "ui/qt/qtfiledialogs.h"

#include "ui/qt/qstringutf8.h"

#include <QDir>
#include <QString>

namespace divevavavozo::ui {

namespace {

QString QtPatterns(const QString& patterns)
{
    QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
#ifndef _WIN32
    for (QString& pattern : list) {
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
    }
#endif
    return list.join(u' ');
}

} // namespace

QStringList QtNameFilters(std::string_view filters)
{
    QStringList nameFilters;
    for (const FilterPair& pair : FilterPairs(filters))
        nameFilters.append(FromUtf8(pair.Description) + QStringLiteral(" (") + QtPatterns(FromUtf8(pair.Patterns)) + u')');
    return nameFilters;
}

std::string QtFileDialogs::OpenFile(std::string_view title, std::string_view filters, const DialogStart& start)
{
    return Ask(QFileDialog::AcceptOpen, title, filters, start);
}

std::string QtFileDialogs::SaveFile(std::string_view title, std::string_view filters, const DialogStart& start)
{
    return Ask(QFileDialog::AcceptSave, title, filters, start);
}

std::string QtFileDialogs::Ask(QFileDialog::AcceptMode mode, std::string_view title, std::string_view filters,
                               const DialogStart& start)
{
    QFileDialog dialog(parent_, FromUtf8(title));
    dialog.setAcceptMode(mode);
    // AnyFile in both dialogs: a name that does not exist is no reason to refuse
    // it here; the run reports a source it cannot read. (A desktop's own open
    // dialog, where Qt hands over to one, may still insist on an existing file.)
    dialog.setFileMode(QFileDialog::AnyFile);
    // The patterns stay out of the list shown, as the descriptions carry them.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    const QStringList nameFilters = QtNameFilters(filters);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.front());
    // A folder that is gone leaves the dialog where Qt would open it.
    if (!start.Folder.empty() && QDir(FromUtf8(start.Folder)).exists())
        dialog.setDirectory(FromUtf8(start.Folder));
    if (!start.FileName.empty())
        dialog.selectFile(FromUtf8(start.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString();
}

} // namespace divevavavozo::ui
