#pragma once

// Engine text as Qt strings, so that a failed comparison shows both sides.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace divevavavozo::testing {

inline QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

inline QStringList Q(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const auto& line : lines)
        list.append(Q(line));
    return list;
}

} // namespace divevavavozo::testing
