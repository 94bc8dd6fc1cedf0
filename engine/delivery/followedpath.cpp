#include "engine/delivery/followedpath.h"

#include <deque>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace divevavavozo {

#ifdef _WIN32

// No folder of Windows lets others plant links in it for the user to follow.
Result<std::filesystem::path> FollowLinks(const std::filesystem::path& path)
{
    std::error_code error;
    auto followed = std::filesystem::weakly_canonical(path, error);
    return error ? path : followed;
}

#else

namespace {

// As the kernel counts them, before it gives up with ELOOP.
constexpr int MaxLinks = 40;

// Whether the link `link` with the status `status`, in the folder `folder`,
// may be followed; the cause when not.
Result<void> MayFollow(const std::filesystem::path& folder, const std::filesystem::path& link,
                       const struct stat& status)
{
    struct stat held {};
    if (::stat(folder.c_str(), &held) != 0)
        return {};
    const bool shared = (held.st_mode & S_ISVTX) != 0 && (held.st_mode & S_IWOTH) != 0;
    if (!shared || status.st_uid == ::geteuid() || status.st_uid == held.st_uid)
        return {};
    return Failure{"the symbolic link " + link.string() + " belongs to another user (uid " +
                   std::to_string(status.st_uid) + ") in " + folder.string() +
                   ", a folder that all may write, so it is not followed"};
}

} // namespace

Result<std::filesystem::path> FollowLinks(const std::filesystem::path& path)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return Failure{error.message()};
    std::deque<std::filesystem::path> rest(absolute.begin(), absolute.end());
    std::filesystem::path followed = rest.front(); // the root
    rest.pop_front();
    int links = 0;
    while (!rest.empty()) {
        const std::filesystem::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            followed = followed.parent_path();
            continue;
        }
        const auto next = followed / part;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            // Not there (yet): the rest is named as given.
            followed = next;
            for (const auto& missing : rest)
                followed /= missing;
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            followed = next;
            continue;
        }
        if (auto allowed = MayFollow(followed, next, status); !allowed)
            return allowed.Error();
        if (++links > MaxLinks)
            return Failure{std::error_code(ELOOP, std::generic_category()).message()};
        const auto target = std::filesystem::read_symlink(next, error);
        if (error)
            return Failure{error.message()};
        if (target.is_absolute())
            followed = target.root_path();
        const auto inside = target.relative_path();
        rest.insert(rest.begin(), inside.begin(), inside.end());
    }
    return followed;
}

#endif

} // namespace divevavavozo
