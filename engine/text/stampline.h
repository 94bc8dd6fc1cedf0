#pragma once

#include "engine/common/platform.h"

#include <string>
#include <string_view>

namespace divevavavozo {

// "'  File demo.bas  written 05-Mar-2015  14:07:09"
std::string StampLine(std::string_view baseName, const DateTime& when);

} // namespace divevavavozo
