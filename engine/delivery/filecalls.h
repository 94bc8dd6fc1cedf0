#pragma once

// The platform's file calls that the atomic replacement needs, each on
// POSIX and on Windows.

#include "engine/common/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace divevavavozo::filecalls {

std::string ErrnoText(int error);

// A new file that must not exist yet; -1 with errno set when it cannot be made.
int OpenNew(const std::filesystem::path& path);

// A new file without a name in `folder`, which nothing can leave behind; -1
// with errno set where the system or the filesystem has no such files
// (O_TMPFILE on Linux) or could not name one afterwards.
int OpenUnnamed(const std::filesystem::path& folder);

// Gives the unnamed file its first name, which must not exist yet; false with
// errno set when it cannot.
bool GiveName(int fd, const std::filesystem::path& path);

// The file open as `fd`, so that a name given to it can be taken back only
// while it still names that file, not one put in its place since.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known = false;
};
FileIdentity IdentityOf(int fd);
void RemoveIfStillNamed(const std::filesystem::path& path, const FileIdentity& file);

// The new file gets the access rights of the file it replaces, and its owner
// and group where the process may give them (as root), as `sed -i` does.
void KeepOwnerAndPermissions(int fd, const std::filesystem::path& target);

// 64 bits that no one can foresee, for a temporary file's name.
std::uint64_t RandomTag();

// This process, and whether the process of an id still runs; a process of
// another user counts as running.
long CurrentProcessId();
bool ProcessIsAlive(long id);

// Whether the path names a regular file (not a link to one) that belongs
// to the user of this process.
bool IsOwnRegularFile(const std::filesystem::path& path);

// True for an existing file that is neither a regular one nor a folder (a
// device, a FIFO, a socket) and for /dev/stdout and its kin. Such a file is
// written in place, as nothing can be renamed over it.
bool IsWrittenInPlace(const std::filesystem::path& target);

// An existing file opened for writing in place, appending (a device, a FIFO,
// standard output); -1 with errno set when it cannot be.
int OpenInPlace(const std::filesystem::path& path);

// A file that its owner made read-only. Renaming over it would replace it,
// which writing it in place never does, so it is kept.
bool IsReadOnlyFile(const std::filesystem::path& target);

// False with errno set when the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes);

// Lets the disk start on what is written while the rest is still being made,
// so that the final sync has less to wait for.
void StartWriteBack(int fd);

// False with errno set when the bytes did not all reach the disk.
bool Sync(int fd);

// False with errno set when the last writes failed after all.
bool Close(int fd);

// Fails with the cause when `to` could not be replaced by `from`. On
// Windows a `to` that is open elsewhere (with sharing for deletion) is
// renamed aside first, under the name of `from` and ".old", and removed
// once the new file is in its place.
Result<void> RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// The regular file that a rename over `target` is about to replace, held
// open so that the system frees its room when CloseBeside closes it rather
// than inside the rename: for a text of 100 MB on tmpfs that took tens of
// milliseconds. -1 where there is none, where it is small (freed sooner than
// a thread starts), or on Windows, where a file held open cannot be renamed
// over.
int HoldReplaced(const std::filesystem::path& target);

// Closes `fd`, unless -1, on a thread of its own that nobody waits for; a
// small file here, as where the system starts no thread.
void CloseBeside(int fd);

} // namespace divevavavozo::filecalls
