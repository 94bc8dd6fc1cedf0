#include "engine/delivery/interruptcleanup.h"

#ifndef _WIN32
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>
#endif

namespace divevavavozo {

#ifdef _WIN32

void InstallInterruptCleanup() {}
void RemovedOnInterrupt::Hold(const std::filesystem::path&) {}
void RemovedOnInterrupt::Release() {}
InterruptsWait::InterruptsWait() {}
InterruptsWait::~InterruptsWait() {}

#else

namespace {

// The held paths, by slot; an empty one is free. The thread that takes a
// signal removes them under the same lock that a file's naming and renaming
// hold, so that it never runs between those steps, whichever thread takes
// them.
// Never destroyed: a signal may come while the program ends, after the
// destructors of its statics have run.
std::recursive_mutex& HeldLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::vector<std::string>& HeldPaths()
{
    static auto* paths = new std::vector<std::string>;
    return *paths;
}

[[noreturn]] void RemoveHeldFilesAndEnd(int signal)
{
    HeldLock().lock(); // for good: the program ends here
    for (const auto& path : HeldPaths()) {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    // Unblocked on this thread only, it ends the program as usual.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

void InstallInterruptCleanup()
{
    sigset_t caught;
    sigemptyset(&caught);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction earlier {};
        if (::sigaction(signal, nullptr, &earlier) == 0 && earlier.sa_handler != SIG_IGN) {
            sigaddset(&caught, signal);
            any = true;
        }
    }
    if (!any)
        return;
    // Blocked before any other thread starts, so that every thread inherits
    // the mask and the signals wait for the one thread that takes them, where
    // ordinary code may run: no thread is ever cut short inside a step.
    ::pthread_sigmask(SIG_BLOCK, &caught, nullptr);
    try {
        std::thread([caught] {
            for (;;) {
                int signal = 0;
                if (::sigwait(&caught, &signal) == 0)
                    RemoveHeldFilesAndEnd(signal);
            }
        }).detach();
    } catch (...) {
        // With no thread to take them, blocked signals would never end the
        // program: they end it as usual again.
        ::pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
        throw;
    }
}

void RemovedOnInterrupt::Hold(const std::filesystem::path& path)
{
    const std::lock_guard lock(HeldLock());
    Release();
    auto& paths = HeldPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty()) {
            paths[i] = path.string();
            slot_ = static_cast<int>(i);
            return;
        }
    }
    paths.push_back(path.string());
    slot_ = static_cast<int>(paths.size() - 1);
}

void RemovedOnInterrupt::Release()
{
    const std::lock_guard lock(HeldLock());
    if (slot_ < 0)
        return;
    HeldPaths()[static_cast<std::size_t>(slot_)].clear();
    slot_ = -1;
}

InterruptsWait::InterruptsWait()
{
    HeldLock().lock();
}

InterruptsWait::~InterruptsWait()
{
    HeldLock().unlock();
}

#endif

} // namespace divevavavozo
