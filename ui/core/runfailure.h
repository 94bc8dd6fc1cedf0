#pragma once

#include "engine/common/diagnostic.h"
#include "engine/run.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace divevavavozo::ui {

// What the error box says after a run that delivered nothing or failed to
// write: what happened, the run's errors, and what was kept. None for a run
// that delivered, or that had no source.
std::optional<std::string> RunFailureText(const RunReport& report, const ChosenFiles& files,
                                          std::string_view lineBreak);

// The level of each listing line that shows one of `problems`, by its text,
// so that the window can colour those lines.
using LineLevels = std::unordered_map<std::string, Severity>;
LineLevels LevelsOfLines(const Diagnostics& problems);

} // namespace divevavavozo::ui
