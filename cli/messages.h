#pragma once

#include "engine/run.h"

#include <string_view>

namespace divevavavozo::cli {

inline constexpr const char* Program = "divevavavozo-cli";

// "divevavavozo-cli: MESSAGE" on standard error.
void PrintMessage(std::string_view message);

// Each warning and error of the run, as such a message; the errors alone
// when `errorsOnly` (--quiet).
void PrintProblems(const RunReport& report, bool errorsOnly = false);
void PrintProblems(const Diagnostics& problems, bool errorsOnly = false);

} // namespace divevavavozo::cli
