#include "profileLock.h"

#include "ioErrors.h"
#include "uUser.h"

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vantor::store {
namespace {

using Clock = std::chrono::steady_clock;

constexpr off_t saveByte = 0;
constexpr off_t firstWaitingByte = 1;
constexpr auto pollInterval = std::chrono::milliseconds(2);
// Far longer than any one save takes, even one whose flush a slow disk holds up.
constexpr auto patience = std::chrono::seconds(5);
// How long a copy that has saved gives the copies waiting for it to take their turn; they
// poll, so a few intervals are plenty.
constexpr auto handOverLimit = std::chrono::seconds(1);

// Each copy's own byte, to wait on without conflicting with any other copy's.
off_t waitingByte() {
    return firstWaitingByte + ::getpid();
}

struct flock byteRange(short type, off_t start, off_t length = 1) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

// False when another copy holds a lock on the byte.
bool tryLock(const FileDescriptor& file, short type, off_t start, int directory) {
    struct flock range = byteRange(type, start);
    if (sys(&SystemCalls::fcntlLock, file.get(), F_OFD_SETLK, &range) == 0)
        return true;
    if (errno != EAGAIN && errno != EACCES)
        raiseWriteError(errno, directory);
    return false;
}

// Whether a copy of the program holds a lock on the bytes from `start`: they take only
// write locks, and asking as if for a read lock finds write locks alone. Anyone who may
// read the file can take a read lock, and is no copy of the program to wait for.
bool copyHolds(const FileDescriptor& file, off_t start, off_t length, int directory) {
    struct flock range = byteRange(F_RDLCK, start, length);
    if (sys(&SystemCalls::fcntlLock, file.get(), F_OFD_GETLK, &range) != 0)
        raiseWriteError(errno, directory);
    return range.l_type != F_UNLCK;
}

// The hand-over looks past the seam: it changes nothing of the profile, and nothing it
// meets could fail a save that has already happened.
bool othersWaiting(int fd) {
    struct flock range = byteRange(F_RDLCK, firstWaitingByte, 0);
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameState(const struct stat& a, const struct stat& b) {
    return sameFile(a, b) && a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct stat statusAtName(const Target& target) {
    struct stat status {};
    if (sys(&SystemCalls::fstatat, target.dir(), target.name.c_str(), &status,
            AT_SYMLINK_NOFOLLOW) != 0)
        raiseWriteError(errno, target.dir());
    return status;
}

// The file the target names now. Opened for writing, so that only those who may write it
// can lock it; without blocking, although it is a regular file, in case it just stopped
// being one.
FileDescriptor openLockable(Target& target) {
    FileDescriptor file(sys(&SystemCalls::openat, target.dir(), target.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0u));
    if (!file.isOpen())
        raiseWriteError(errno, target.dir());
    struct stat status {};
    if (sys(&SystemCalls::fstatat, file.get(), "", &status, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, target.dir());
    if (!S_ISREG(status.st_mode))
        throw EInOutError(ioCode::accessDenied);
    target.existing = status;
    return file;
}

} // namespace

SaveLock::SaveLock(Target& target) : file_(openLockable(target)) {
    FileDescriptor superseded; // the file waited on before, kept until the new one is held
    bool waiting = false;
    struct stat seen = *target.existing;
    auto lastChange = Clock::now();
    for (;;) {
        // Only read locks in the way: held as far as any copy of the program can tell.
        const bool held = tryLock(file_, F_WRLCK, saveByte, target.dir()) ||
                          !copyHolds(file_, saveByte, 1, target.dir());
        const struct stat current = statusAtName(target);
        const bool replaced = !sameFile(current, *target.existing);
        if (held && !replaced) {
            if (waiting) {
                struct flock range = byteRange(F_UNLCK, waitingByte());
                sys(&SystemCalls::fcntlLock, file_.get(), F_OFD_SETLK, &range);
            }
            return;
        }
        if (!sameState(current, seen)) {
            seen = current;
            lastChange = Clock::now();
        }
        if (replaced) {
            FileDescriptor next = openLockable(target);
            if (waiting)
                tryLock(next, F_WRLCK, waitingByte(), target.dir());
            superseded = std::exchange(file_, std::move(next));
            continue;
        }
        if (!waiting)
            waiting = tryLock(file_, F_WRLCK, waitingByte(), target.dir());
        if (Clock::now() - lastChange > patience)
            throw EInOutError(ioCode::sharingViolation);
        std::this_thread::sleep_for(pollInterval);
    }
}

SaveLock::~SaveLock() {
    handOver();
}

bool SaveLock::finish() {
    handOver();
    return closedCleanly(file_);
}

void SaveLock::handOver() noexcept {
    if (!file_.isOpen() || !othersWaiting(file_.get()))
        return;
    struct flock range = byteRange(F_UNLCK, saveByte);
    ::fcntl(file_.get(), F_OFD_SETLK, &range);
    const auto deadline = Clock::now() + handOverLimit;
    while (othersWaiting(file_.get()) && Clock::now() < deadline)
        std::this_thread::sleep_for(pollInterval);
}

} // namespace vantor::store
