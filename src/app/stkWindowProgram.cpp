#include "stkWindowProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stkBatchRun.h"

namespace {

// The folder of the running executable, from the kernel's own link (not argv[0], which the caller
// chooses); empty when it cannot be read.
std::string RunningExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos) return std::string();
            return path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

int StartWindowProgram(const char* name, char** argv) {
    const std::string folder = RunningExecutableFolder();
    if (folder.empty()) {
        std::fprintf(stderr,
                     "Stavik's window cannot be opened: the folder of this program cannot be read from "
                     "/proc/self/exe (%s). Run options on the command line run a study without a window "
                     "(see --help).\n",
                     std::strerror(errno));
        return BatchUsageError;
    }
    const std::string path = folder + name;
    // What this process has written must come before what the window program writes.
    std::fflush(nullptr);
    execv(path.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr,
                 "Stavik's window cannot be opened: its program %s cannot be started (%s). It is installed "
                 "beside stavik; run options on the command line run a study without a window (see --help).\n",
                 path.c_str(), std::strerror(error));
    return BatchUsageError;
}
