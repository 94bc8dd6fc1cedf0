#pragma once

#include <functional>
#include <string_view>

namespace divevavavozo {

// Takes bytes piece by piece, for whoever hands them on; false stops the
// handing.
using ByteSink = std::function<bool(std::string_view bytes)>;

} // namespace divevavavozo
