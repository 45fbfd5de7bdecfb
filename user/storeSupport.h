#pragma once
// What the profile file's code (profileStore.cpp, profileLock.cpp, profileTarget.cpp)
// shares: calls through the seam, owned descriptors, the file a save replaces, and the
// errors it raises. Stands on the seam (systemCalls.h) and the codes (ioErrors.h) alone.

#include "systemCalls.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace vantor::store {

using os::SystemCalls;
using os::systemCalls;

inline constexpr int noDirectory = -1;

// One call through the seam, repeated while a signal interrupts it, so that EINTR never
// reaches the user. Not for close, which must never be repeated.
template <typename Result, typename... Parameters, typename... Arguments>
Result sys(Result (*SystemCalls::*entry)(Parameters...), Arguments... arguments) {
    for (;;) {
        const Result result = (systemCalls().*entry)(arguments...);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Owns a descriptor and closes it when dropped, unchecked: where a failing close matters,
// closedCleanly() checks it on the way that succeeds.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool isOpen() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    void reset() noexcept {
        if (isOpen())
            systemCalls().close(release());
    }

    int fd_;
};

// Linux releases the descriptor even when close fails, so a close is never repeated; an
// interrupted one has done its work. Leaves errno for the caller when it fails.
bool closedCleanly(FileDescriptor& file);

struct PathParts {
    std::string directory;
    std::string name;
};

// "a/b" is "b" in "a"; a bare name lies in the current directory; a path ending in "/"
// names the directory itself.
PathParts splitPath(std::string_view path);

// The codes of ioErrors.h for a failed load of `path`.
[[noreturn]] void raiseReadError(int osError, const std::string& path);

// `directory` is the target's directory, or noDirectory when it could not be opened. In
// a deleted directory the kernel refuses a new file with ENOENT, an unnamed one with
// EPERM: either way the cause is the missing directory.
[[noreturn]] void raiseWriteError(int osError, int directory);

// Whether two statuses are of the same file.
inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a save replaces, symbolic links followed: its directory, open for the whole
// save, its name there, and how it stood when the save began.
struct Target {
    FileDescriptor directory;
    std::string name;
    std::optional<struct stat> existing; // nothing: there is no file of that name yet

    int dir() const noexcept { return directory.get(); }
};

} // namespace vantor::store
