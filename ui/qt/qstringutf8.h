#pragma once

#include <QString>

#include <string_view>

namespace divevavavozo::ui {

// Engine text (UTF-8) as a Qt string.
inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace divevavavozo::ui
