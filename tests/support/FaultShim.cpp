// Faults for the tests of the stavik executable, put in front of the C library with LD_PRELOAD.
// Each is chosen by an environment variable; without them every call goes straight through.
//
//   STK_FAULT_FULL_DISK=<name>       every write into a file of that name fails as on a full disk
//   STK_FAULT_KILL_AT_RENAME=<n>     the process is killed (SIGKILL) instead of the n-th rename of
//                                    a run's final copy to its final name
//   STK_FAULT_SIGINT_AFTER_RENAME=<n> Ctrl-C (SIGINT) right after that n-th rename

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The number in the variable, or 0.
int NumberOf(const char* variable) {
    const char* text = std::getenv(variable);
    return text ? std::atoi(text) : 0;
}

// True when the open file's path ends with "/<name>".
bool IsFileNamed(int handle, const char* name) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", handle);
    const ssize_t length = readlink(link, path, sizeof(path) - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const std::string full(path);
    const std::string tail = std::string("/") + name;
    return full.size() >= tail.size() && full.compare(full.size() - tail.size(), tail.size(), tail) == 0;
}

// A run's final copies are renamed from names with "-tmp." in them.
bool IsFinalRename(const char* from) {
    return std::strstr(from, "-tmp.") != nullptr;
}

std::atomic<int> g_finalRenames(0);

}  // namespace

extern "C" ssize_t write(int handle, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    const char* full = std::getenv("STK_FAULT_FULL_DISK");
    if (full && handle > 2 && IsFileNamed(handle, full)) {
        errno = ENOSPC;
        return -1;
    }
    return real(handle, data, size);
}

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (!IsFinalRename(from)) return real(from, to);
    const int number = ++g_finalRenames;
    if (number == NumberOf("STK_FAULT_KILL_AT_RENAME")) raise(SIGKILL);
    const int result = real(from, to);
    if (number == NumberOf("STK_FAULT_SIGINT_AFTER_RENAME")) raise(SIGINT);
    return result;
}
