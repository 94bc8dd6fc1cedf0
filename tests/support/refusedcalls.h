#pragma once

// Seccomp filters that make a process refuse some system calls, as a system
// or a filesystem without them would. Each is set in a child after fork()
// and before exec(), so it uses only calls that are safe there. Linux only.

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace divevavavozo::testing {

#if defined(__x86_64__)
inline constexpr unsigned FilterArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned FilterArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned FilterArch = 0; // no filter: the tests that need one skip
#endif

namespace refused {

// Numbers of calls that this architecture may lack; such a one matches no call.
#ifdef __NR_open
inline constexpr unsigned Open = __NR_open;
#else
inline constexpr unsigned Open = ~0u;
#endif
#ifdef __NR_rename
inline constexpr unsigned Rename = __NR_rename;
#else
inline constexpr unsigned Rename = ~0u;
#endif
#ifdef __NR_renameat
inline constexpr unsigned RenameAt = __NR_renameat;
#else
inline constexpr unsigned RenameAt = ~0u;
#endif

template <std::size_t N>
bool Install(sock_filter (&filter)[N])
{
    sock_fprog program{static_cast<unsigned short>(N), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

} // namespace refused

// Whether `folder` can hold an unnamed file, which the next filter takes away.
inline bool FolderTakesUnnamedFiles(const char* folder)
{
    const int fd = ::open(folder, O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// open() and openat() asking for an unnamed file fail with EOPNOTSUPP.
inline bool RefuseUnnamedFiles()
{
    constexpr unsigned UnnamedBit = O_TMPFILE & ~O_DIRECTORY;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilterArch, 0, 7), // another arch: allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused::Open, 0, 4), // neither: allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])), // open()'s flags
        BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])), // openat()'s flags
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedBit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    };
    return refused::Install(filter);
}

// Every rename fails with EPERM.
inline bool RefuseRenames()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilterArch, 0, 4), // another arch: allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused::RenameAt, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused::Rename, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    return refused::Install(filter);
}

} // namespace divevavavozo::testing
