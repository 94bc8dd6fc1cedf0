#pragma once

#include <QIcon>

namespace divevavavozo::app {

// The program's icon at every size built into the program, for title bars
// and task bars.
QIcon WindowIcon();

} // namespace divevavavozo::app
