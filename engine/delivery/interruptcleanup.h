#pragma once

#include <filesystem>

namespace divevavavozo {

// Makes SIGINT, SIGTERM and SIGHUP remove every file held by a
// RemovedOnInterrupt before they end the program as they would have (its
// status is then 128 plus the signal's number). A signal the program was
// started with ignored stays ignored. Each front end calls it once, first,
// before it starts any thread: the signals are then taken by a thread of
// their own. Throws std::system_error, with the signals as they were, when
// that thread cannot start.
// On Windows it does nothing: Ctrl+C is handled on a thread of its own, which
// cannot delete the temporary file while the writer holds it open unshared.
void InstallInterruptCleanup();

// While it holds a path, an interrupting signal removes that file before the
// program ends.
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

// While one lives, an interrupting signal waits: a file's naming and its
// renaming happen under one, so that the cleanup never falls between the
// path being held and the file being made, nor between the rename and the
// path's release.
class InterruptsWait {
public:
    InterruptsWait();
    ~InterruptsWait();
    InterruptsWait(const InterruptsWait&) = delete;
    InterruptsWait& operator=(const InterruptsWait&) = delete;
};

} // namespace divevavavozo
