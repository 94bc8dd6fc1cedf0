#pragma once

#include <filesystem>

namespace divevavavozo {

// Makes SIGINT, SIGTERM and SIGHUP remove every file held by a
// RemovedOnInterrupt before they end the program as they would have (its
// status is then 128 plus the signal's number). A signal the program was
// started with ignored stays ignored. Each front end calls it once, first.
// On Windows it does nothing: Ctrl+C is handled on a thread of its own, which
// cannot delete the temporary file while the writer holds it open unshared.
void InstallInterruptCleanup();

// While it holds a path, an interrupting signal removes that file before the
// program ends. Only the few paths of the files being replaced fit: a path
// longer than PATH_MAX, or one beyond the table, is not held.
class RemovedOnInterrupt {
public:
    RemovedOnInterrupt() = default;
    ~RemovedOnInterrupt() { Release(); }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

    // Before the file is made, so that no moment leaves it unknown.
    void Hold(const std::filesystem::path& path);
    void Release();

private:
    int slot_ = -1;
};

} // namespace divevavavozo
