#pragma once
// The seam between the profile file's code (profileStore.cpp) and the operating system.
// Includes nothing of the program's own.
//
// Loading and saving make every system call on the profile through the table that
// systemCalls() returns, so that a test can stand in for any of them: fail the k-th write
// with ENOSPC, kill the process just before the rename, hold a save while another process
// loads. Outside tests the table holds the real calls, untouched.
//
// Contract of an entry: the signature and conventions of the POSIX call it is named after
// (a negative result and errno on failure). The callers retry EINTR, except after close,
// which on Linux has released the descriptor even when interrupted; every other failure is
// taken as the call's outcome. A replacement close must release the descriptor whatever it
// reports, or the callers leak it.
//
// Outside the table, since none of them can change the outcome of a load or save: after
// ENOENT, the callers look at the real directory to tell "the file is missing" from "its
// directory is missing"; before reading a large profile, they read the system's memory
// figures (memoryBudget.h); a save lists its directory for files a killed save left
// behind; the turns between copies find the user's folder for lock files, and once
// done, ask whether another copy waits for its turn and remove the lock file
// (profileLock.h).
//
// Not thread-safe: install a table only while no load or save runs. The program has one
// thread; tests of concurrency use child processes, which inherit the installed table.

#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace vantor::os {

struct SystemCalls {
    int (*openat)(int dirFd, const char* path, int flags, mode_t mode);
    // Also fstat: fstatat(fd, "", status, AT_EMPTY_PATH).
    int (*fstatat)(int dirFd, const char* path, struct stat* status, int flags);
    ssize_t (*readlinkat)(int dirFd, const char* path, char* buffer, std::size_t size);
    int (*faccessat)(int dirFd, const char* path, int mode, int flags);
    // fcntl with a command on locks (F_OFD_SETLK, F_OFD_GETLK) and its struct flock.
    int (*fcntlLock)(int fd, int command, struct flock* lock);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*linkat)(int fromDirFd, const char* fromPath, int toDirFd, const char* toPath, int flags);
    int (*renameat)(int fromDirFd, const char* fromPath, int toDirFd, const char* toPath);
    int (*unlinkat)(int dirFd, const char* path, int flags);
    // The extended attributes that carry a file's access control list.
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    int (*close)(int fd);
};

// The operating system's own calls.
const SystemCalls& realSystemCalls() noexcept;

// The table loading and saving use now.
const SystemCalls& systemCalls() noexcept;

// Makes `replacement` the table in use for the guard's lifetime, then restores the one
// before it. Guards nest; `replacement` must outlive the guard.
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(const SystemCalls& replacement) noexcept;
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    const SystemCalls* previous_;
};

} // namespace vantor::os
