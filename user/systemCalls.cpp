#include "systemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vantor::os {
namespace {

// openat and fcntl are variadic, so they need wrappers of fixed arity; the others are taken as they are.
int openWithMode(int dirFd, const char* path, int flags, mode_t mode) {
    // The mode counts only when the flags can create a file; other callers pass 0.
    return ::openat(dirFd, path, flags, mode);
}

int lockCommand(int fd, int command, struct flock* lock) {
    return ::fcntl(fd, command, lock);
}

constexpr SystemCalls realCalls{
    .openat = openWithMode,
    .fstatat = ::fstatat,
    .readlinkat = ::readlinkat,
    .faccessat = ::faccessat,
    .fcntlLock = lockCommand,
    .read = ::read,
    .write = ::write,
    .fchown = ::fchown,
    .fchmod = ::fchmod,
    .fsync = ::fsync,
    .ftruncate = ::ftruncate,
    .linkat = ::linkat,
    .renameat = ::renameat,
    .unlinkat = ::unlinkat,
    .fgetxattr = ::fgetxattr,
    .fsetxattr = ::fsetxattr,
    .fremovexattr = ::fremovexattr,
    .close = ::close,
};

// Initialized at compile time, so even another file's static initializers find a usable table.
const SystemCalls* current = &realCalls;

} // namespace

const SystemCalls& realSystemCalls() noexcept {
    return realCalls;
}

const SystemCalls& systemCalls() noexcept {
    return *current;
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) noexcept : previous_(current) {
    current = &replacement;
}

// Guards must end in reverse order: if the outer went first, the inner would reinstall the outer's
// table.
ScopedSystemCalls::~ScopedSystemCalls() {
    current = previous_;
}

} // namespace vantor::os
