#pragma once

// How test output names the engine's values.

#include "engine/run.h"

#include <ostream>

namespace divevavavozo {

inline void PrintTo(ConversionMode mode, std::ostream* out)
{
    *out << (mode == ConversionMode::Merge ? "Merge" : "Join");
}

} // namespace divevavavozo
