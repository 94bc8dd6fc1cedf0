#include "engine/delivery/interruptcleanup.h"

#ifndef _WIN32
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>
#endif

namespace divevavavozo {

#ifdef _WIN32

void InstallInterruptCleanup() {}
void RemovedOnInterrupt::Hold(const std::filesystem::path&) {}
void RemovedOnInterrupt::Release() {}

#else

namespace {

// The handler may interrupt any thread, even one changing a slot, so a slot
// is read like a sequence lock: its version is odd while its path changes,
// and a path read under two equal even versions is whole. Everything is
// lock-free atomics, which a signal handler may touch.
struct Slot {
    std::atomic<bool> Taken{false};
    std::atomic<unsigned> Version{0};
    std::atomic<char> Path[PATH_MAX]{};
};
static_assert(std::atomic<char>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

constexpr int SlotCount = 8;
Slot slots[SlotCount];

void RemoveHeldFiles()
{
    for (auto& slot : slots) {
        const unsigned before = slot.Version.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        char path[PATH_MAX];
        for (std::size_t i = 0; i < PATH_MAX; ++i)
            path[i] = slot.Path[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.Version.load(std::memory_order_relaxed) == before && path[0] != '\0')
            ::unlink(path);
    }
}

extern "C" void RemoveHeldFilesAndEnd(int signal)
{
    RemoveHeldFiles();
    // Pending until the handler returns, then it ends the program as usual.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Writes the path of a slot that this thread has taken.
void Store(Slot& slot, const char* path, std::size_t length)
{
    slot.Version.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < length; ++i)
        slot.Path[i].store(path[i], std::memory_order_relaxed);
    slot.Path[length].store('\0', std::memory_order_relaxed);
    slot.Version.fetch_add(1, std::memory_order_release);
}

} // namespace

void InstallInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveHeldFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction earlier {};
        if (::sigaction(signal, nullptr, &earlier) == 0 && earlier.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void RemovedOnInterrupt::Hold(const std::filesystem::path& path)
{
    Release();
    const std::size_t length = std::strlen(path.c_str());
    if (length >= PATH_MAX)
        return;
    for (int i = 0; i < SlotCount; ++i) {
        bool taken = false;
        if (slots[i].Taken.compare_exchange_strong(taken, true)) {
            Store(slots[i], path.c_str(), length);
            slot_ = i;
            return;
        }
    }
}

void RemovedOnInterrupt::Release()
{
    if (slot_ < 0)
        return;
    Store(slots[slot_], "", 0);
    slots[slot_].Taken.store(false, std::memory_order_release);
    slot_ = -1;
}

#endif

} // namespace divevavavozo
