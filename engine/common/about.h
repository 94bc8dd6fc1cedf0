#pragma once

// What both programs say under their name and version in --version.

namespace divevavavozo {

inline constexpr const char* LicenceNotice =
    "Copyright (C) 2026 the DivevaVavozo developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

} // namespace divevavavozo
