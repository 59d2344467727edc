#pragma once
// Counts every sync the program asks of the disk on its way to the C library.
// SQLite's calls come here too when the program exports these functions (it
// links with -rdynamic). One file of a program includes it.
#include <atomic>
#include <dlfcn.h>

namespace SyncCount {
inline std::atomic<int> n{0};
template<class F> int forward(const char* name, int fd)
{
    ++n;
    static F real = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return real(fd);
}
} // namespace SyncCount

extern "C" int fsync(int fd) { return SyncCount::forward<int (*)(int)>("fsync", fd); }
extern "C" int fdatasync(int fd) { return SyncCount::forward<int (*)(int)>("fdatasync", fd); }
extern "C" int syncfs(int fd) { return SyncCount::forward<int (*)(int)>("syncfs", fd); }
