#pragma once

// The colours both windows give the run's findings: the listing's lines of
// notes, warnings and errors, and the table's verdicts.

#include "engine/common/diagnostic.h"

#include <cstdint>

namespace divevavavozo::ui {

struct Colour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};

struct LineStyle {
    Colour Ink;
    bool Bold = false;
};

constexpr LineStyle StyleOf(Severity level)
{
    switch (level) {
    case Severity::Note: return {{0x1F, 0x5F, 0x99}, false};
    case Severity::Warning: return {{0x9A, 0x52, 0x00}, false};
    case Severity::Error: return {{0xC0, 0x00, 0x00}, true};
    }
    return {};
}

inline constexpr Colour RunsColour{0x1A, 0x7F, 0x37};
inline constexpr Colour CannotRunColour{0xC0, 0x00, 0x00};

} // namespace divevavavozo::ui
