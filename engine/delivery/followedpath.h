#pragma once

#include "engine/common/result.h"

#include <filesystem>

namespace divevavavozo {

// The path with each symbolic link on it followed, as far as it exists; the
// rest is kept as it is named, so a link to a file not made yet leads to
// where that file will be. A link is followed only where that cannot be
// turned against the user, by the rule the kernel's protected_symlinks
// applies whatever the system's setting: not in a folder that is sticky and
// writable by all (the system's temporary folder) when the link belongs
// neither to the user nor to the folder's owner. Such a link fails, with
// the cause; as `gcc -o` and `sed -i` do not write through it either.
Result<std::filesystem::path> FollowLinks(const std::filesystem::path& path);

} // namespace divevavavozo
