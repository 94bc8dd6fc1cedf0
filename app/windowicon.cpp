/*
 * Gathers the PNG files under the resource path :/icon into one QIcon, from which Qt picks by
 * size.
 */
#include "app/windowicon.h"

#include <QDir>
#include <QString>

namespace divevavavozo::app {

QIcon WindowIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icon"));
    for (const QString& png : sizes.entryList({QStringLiteral("*.png")}))
        icon.addFile(sizes.filePath(png));
    return icon;
}

} // namespace divevavavozo::app
