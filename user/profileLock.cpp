#include "profileLock.h"

#include "ioErrors.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vantor::store {
namespace {

using Clock = std::chrono::steady_clock;

constexpr off_t turnByte = 0;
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

// False when another copy holds a lock on the byte. Some file systems refuse a held lock
// with EACCES rather than EAGAIN.
bool tryLock(const FileDescriptor& file, short type, off_t start, int directory) {
    struct flock range = byteRange(type, start);
    if (sys(&SystemCalls::fcntlLock, file.get(), F_OFD_SETLK, &range) == 0)
        return true;
    if (errno != EAGAIN && errno != EACCES)
        raiseWriteError(errno, directory);
    return false;
}

// The hand-over looks past the seam: it changes nothing of the profile, and nothing it
// meets could fail a save that has already happened.
bool othersWaiting(int fd) {
    struct flock range = byteRange(F_RDLCK, firstWaitingByte, 0);
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool sameState(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    if (!a || !b)
        return !a && !b;
    return sameFile(*a, *b) && a->st_size == b->st_size && a->st_ctim.tv_sec == b->st_ctim.tv_sec &&
           a->st_ctim.tv_nsec == b->st_ctim.tv_nsec;
}

// Nothing when there is no entry of that name.
std::optional<struct stat> statusAt(int directory, const std::string& name, int errorDirectory) {
    struct stat status {};
    if (sys(&SystemCalls::fstatat, directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    if (errno != ENOENT)
        raiseWriteError(errno, errorDirectory);
    return std::nullopt;
}

// A folder that the user owns and nobody else may enter, or nothing. Looked for past the
// seam, as the folder is no part of the profile; running out of descriptors is reported
// as such, not taken for a folder that cannot be trusted.
FileDescriptor openPrivateFolder(const std::string& path) {
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
            raiseWriteError(errno, noDirectory);
        return folder;
    }
    struct stat status {};
    const bool isPrivate = ::fstat(folder.get(), &status) == 0 && S_ISDIR(status.st_mode) &&
                           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
    return isPrivate ? std::move(folder) : FileDescriptor();
}

// Where the user's lock files go: the runtime folder the session gives the user, else one
// of the user's own in /tmp, made private as tmux and ssh-agent make theirs. A folder under
// that name that somebody else made, or that others may enter, is never used.
FileDescriptor lockFolder() {
    const std::string user = std::to_string(::geteuid());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        if (FileDescriptor folder = openPrivateFolder(runtime); folder.isOpen())
            return folder;
    if (FileDescriptor folder = openPrivateFolder("/run/user/" + user); folder.isOpen())
        return folder;
    // Its mode is set apart, since the umask could leave the user locked out of it.
    const std::string own = "/tmp/vantor-" + user;
    if (::mkdir(own.c_str(), 0700) == 0)
        ::chmod(own.c_str(), 0700);
    if (FileDescriptor folder = openPrivateFolder(own); folder.isOpen())
        return folder;
    throw EInOutError(ioCode::accessDenied);
}

// Named after the profile's folder and its name there, so that every path to the profile
// leads to the same lock (a hash of the name keeps the lock's name short: two names that
// share a hash only take turns needlessly).
std::string lockName(const Target& target) {
    struct stat folder {};
    if (sys(&SystemCalls::fstatat, target.dir(), "", &folder, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, target.dir());
    std::uint64_t hash = 0xcbf29ce484222325; // FNV-1a
    for (const unsigned char byte : target.name)
        hash = (hash ^ byte) * 0x100000001b3;
    char name[80];
    std::snprintf(name, sizeof name, "vantor-%llx-%llx-%016llx.lock",
                  static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino),
                  static_cast<unsigned long long>(hash));
    return name;
}

FileDescriptor openLockFile(int folder, const std::string& name, int directory) {
    FileDescriptor file(sys(&SystemCalls::openat, folder, name.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                            mode_t(S_IRUSR | S_IWUSR)));
    if (!file.isOpen())
        raiseWriteError(errno, directory);
    return file;
}

// Whether the lock file is still the one under its name: the copy before may have let go
// of one it removed, as it does when nobody waits.
bool isCurrent(int folder, const std::string& name, const FileDescriptor& file, int directory) {
    struct stat status {};
    if (sys(&SystemCalls::fstatat, file.get(), "", &status, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, directory);
    const std::optional<struct stat> named = statusAt(folder, name, directory);
    return named && sameFile(*named, status);
}

} // namespace

SaveLock::SaveLock(const Target& target)
    : folder_(lockFolder()), name_(lockName(target)),
      file_(openLockFile(folder_.get(), name_, target.dir())) {
    bool waiting = false;
    std::optional<struct stat> seen = statusAt(target.dir(), target.name, target.dir());
    auto lastChange = Clock::now();
    for (;;) {
        if (tryLock(file_, F_WRLCK, turnByte, target.dir())) {
            if (isCurrent(folder_.get(), name_, file_, target.dir())) {
                if (waiting) {
                    struct flock range = byteRange(F_UNLCK, waitingByte());
                    sys(&SystemCalls::fcntlLock, file_.get(), F_OFD_SETLK, &range);
                }
                return;
            }
            // Closing the removed one lets go of every lock on it.
            file_ = openLockFile(folder_.get(), name_, target.dir());
            waiting = waiting && tryLock(file_, F_WRLCK, waitingByte(), target.dir());
            continue;
        }
        if (!waiting)
            waiting = tryLock(file_, F_WRLCK, waitingByte(), target.dir());
        const std::optional<struct stat> current = statusAt(target.dir(), target.name, target.dir());
        if (!sameState(current, seen)) {
            seen = current;
            lastChange = Clock::now();
        }
        if (Clock::now() - lastChange > patience)
            throw EInOutError(ioCode::sharingViolation);
        std::this_thread::sleep_for(pollInterval);
    }
}

SaveLock::~SaveLock() {
    handOver();
}

// Past the seam, as othersWaiting: nothing here can fail a save that has happened.
void SaveLock::handOver() noexcept {
    if (!othersWaiting(file_.get())) {
        // Removed while still held, so no copy takes it up unnoticed (see isCurrent).
        ::unlinkat(folder_.get(), name_.c_str(), 0);
        return;
    }
    struct flock range = byteRange(F_UNLCK, turnByte);
    ::fcntl(file_.get(), F_OFD_SETLK, &range);
    const auto deadline = Clock::now() + handOverLimit;
    while (othersWaiting(file_.get()) && Clock::now() < deadline)
        std::this_thread::sleep_for(pollInterval);
}

} // namespace vantor::store
