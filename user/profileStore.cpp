#include "profileStore.h"

#include "ioErrors.h"
#include "memoryBudget.h"
#include "systemCalls.h"
#include "uUser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vantor {
namespace {

using os::SystemCalls;
using os::systemCalls;

// Linux's own limit on the symbolic links it follows for one path.
constexpr int maxSymbolicLinks = 40;
// How long a save waits for another copy's save to finish: about a second.
constexpr int lockAttempts = 50;
constexpr auto lockRetryInterval = std::chrono::milliseconds(20);
// The profile holds the password's hash: a new one is for its owner's eyes only.
constexpr mode_t newFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int noDirectory = -1;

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
bool closedCleanly(FileDescriptor& file) {
    return systemCalls().close(file.release()) == 0 || errno == EINTR;
}

struct PathParts {
    std::string directory;
    std::string name;
};

// "a/b" is "b" in "a"; a bare name lies in the current directory; a path ending in "/"
// names the directory itself.
PathParts splitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    PathParts parts;
    if (slash == std::string_view::npos)
        parts = {".", std::string(path)};
    else
        parts = {std::string(path.substr(0, std::max<std::size_t>(slash, 1))),
                 std::string(path.substr(slash + 1))};
    if (parts.name.empty())
        parts.name = ".";
    return parts;
}

// Whether a directory was deleted while open, as the current directory can be. Looks at
// the real directory, past the seam: it explains an error, it is no I/O of the profile.
bool isDeleted(int directory) {
    struct stat status {};
    return ::fstat(directory, &status) != 0 || status.st_nlink == 0;
}

bool isMissingDirectory(const std::string& path) {
    const int directory = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return true;
    const bool deleted = isDeleted(directory);
    ::close(directory);
    return deleted;
}

[[noreturn]] void raiseReadError(int osError, const std::string& path) {
    const bool directoryMissing =
        osError == ENOENT && isMissingDirectory(splitPath(path).directory);
    throw EInOutError(ioErrorCode(osError, Transfer::Reading, directoryMissing));
}

// `directory` is the target's directory, or noDirectory when it could not be opened. In
// a deleted directory the kernel refuses a new file with ENOENT, an unnamed one with
// EPERM: either way the cause is the missing directory.
[[noreturn]] void raiseWriteError(int osError, int directory) {
    const bool directoryMissing =
        directory == noDirectory ? osError == ENOENT : isDeleted(directory);
    throw EInOutError(
        ioErrorCode(directoryMissing ? ENOENT : osError, Transfer::Writing, directoryMissing));
}

// A profile of up to a mebibyte always fits; a larger one is read only when twice its size
// fits in the memory the process may still take: the texts are held once as read and once
// more in what the window shows of them.
constexpr std::size_t alwaysFits = std::size_t(1) << 20;

std::string bufferFor(std::size_t size) {
    if (size > alwaysFits && size > memoryAvailable() / 2)
        throw EInOutError(ioCode::notEnoughMemory);
    return std::string(size, '\0');
}

std::string readWhole(const FileDescriptor& file, off_t expectedSize, const std::string& path) {
    // One byte to spare, so that the read that meets the end needs no growing.
    std::string bytes = bufferFor(static_cast<std::size_t>(expectedSize) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) { // the file grew while being read
            std::string larger = bufferFor(2 * bytes.size());
            std::copy_n(bytes.data(), filled, larger.data());
            bytes = std::move(larger);
        }
        const ssize_t got =
            sys(&SystemCalls::read, file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            raiseReadError(errno, path);
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// The file a save replaces, symbolic links followed: its directory, open and later
// locked for the whole save, and its name there.
struct Target {
    FileDescriptor directory;
    std::string name;
    std::optional<struct stat> existing; // nothing: there is no file of that name yet

    int dir() const noexcept { return directory.get(); }
};

FileDescriptor openDirectory(int at, const std::string& path) {
    FileDescriptor directory(
        sys(&SystemCalls::openat, at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0u));
    if (!directory.isOpen())
        raiseWriteError(errno, noDirectory);
    return directory;
}

std::string linkDestination(const Target& link) {
    std::string destination(256, '\0');
    for (;;) {
        const ssize_t length = sys(&SystemCalls::readlinkat, link.dir(), link.name.c_str(),
                                   destination.data(), destination.size());
        if (length < 0)
            raiseWriteError(errno, link.dir());
        if (static_cast<std::size_t>(length) < destination.size()) {
            destination.resize(static_cast<std::size_t>(length));
            return destination;
        }
        destination.resize(2 * destination.size());
    }
}

// Rule 4: follows symbolic links to the file they finally name; a relative link is read
// from the directory that holds it.
Target resolveTarget(const std::string& path) {
    PathParts parts = splitPath(path);
    Target target{openDirectory(AT_FDCWD, parts.directory), std::move(parts.name), {}};
    for (int linksFollowed = 0;; ++linksFollowed) {
        struct stat status {};
        if (sys(&SystemCalls::fstatat, target.dir(), target.name.c_str(), &status,
                AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                raiseWriteError(errno, target.dir());
            return target; // a new file, or the one a dangling link names
        }
        if (!S_ISLNK(status.st_mode)) {
            target.existing = status;
            return target;
        }
        if (linksFollowed == maxSymbolicLinks)
            raiseWriteError(ELOOP, target.dir());
        PathParts next = splitPath(linkDestination(target));
        target.directory = openDirectory(target.dir(), next.directory);
        target.name = std::move(next.name);
    }
}

// Rule 3. The write bits are checked apart from access, because root may write to any file
// and would otherwise replace one the user made read-only.
void refuseUnwritableTarget(const Target& target) {
    if (!target.existing)
        return;
    const mode_t mode = target.existing->st_mode;
    if (!S_ISREG(mode) || (mode & anyWriteBit) == 0)
        throw EInOutError(ioCode::accessDenied);
    if (sys(&SystemCalls::faccessat, target.dir(), target.name.c_str(), W_OK, AT_EACCESS) != 0)
        raiseWriteError(errno, target.dir());
}

// Rule 6. The lock is the directory's own and ends when the save closes it.
void lockDirectory(const Target& target) {
    for (int attempt = 1;; ++attempt) {
        if (sys(&SystemCalls::flock, target.dir(), LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK)
            raiseWriteError(errno, target.dir());
        if (attempt == lockAttempts)
            throw EInOutError(ioCode::sharingViolation);
        std::this_thread::sleep_for(lockRetryInterval);
    }
}

// Rule 6. Under the lock no other save is preparing a file, so one found under the
// temporary name was left by a save that died. Failing to remove it harms nothing yet.
void removeStaleTemporary(const Target& target) {
    sys(&SystemCalls::unlinkat, target.dir(), temporaryNameFor(target.name).c_str(), 0);
}

// Rule 7's first case: a read-only directory can still hold a writable file.
bool directoryTakesNewFiles(const Target& target) {
    if (sys(&SystemCalls::faccessat, target.dir(), ".", W_OK, AT_EACCESS) == 0)
        return true;
    if (errno != EACCES && errno != EPERM)
        raiseWriteError(errno, target.dir());
    return false;
}

// The name beside the target under which the new contents wait for the rename. Removed
// when dropped, unless it has taken the target's place.
class TemporaryName {
public:
    TemporaryName(int directory, std::string name) noexcept
        : directory_(directory), name_(std::move(name)) {}
    TemporaryName(TemporaryName&& other) noexcept
        : directory_(other.directory_), name_(std::move(other.name_)),
          placed_(std::exchange(other.placed_, true)) {}
    TemporaryName& operator=(TemporaryName&&) = delete;
    ~TemporaryName() {
        if (!placed_)
            sys(&SystemCalls::unlinkat, directory_, name_.c_str(), 0);
    }

    const char* c_str() const noexcept { return name_.c_str(); }
    void markPlaced() noexcept { placed_ = true; }

private:
    int directory_;
    std::string name_;
    bool placed_ = false;
};

// An unnamed file in the target's directory, which vanishes with a save that dies before
// naming it; nothing when the file system has no unnamed files.
std::optional<FileDescriptor> openUnnamedBeside(const Target& target) {
    FileDescriptor file(sys(&SystemCalls::openat, target.dir(), ".",
                            O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode));
    if (file.isOpen())
        return file;
    // EISDIR: a kernel older than unnamed files takes the request for a directory.
    if (errno == EOPNOTSUPP || errno == EISDIR)
        return std::nullopt;
    raiseWriteError(errno, target.dir());
}

FileDescriptor openNamedBeside(const Target& target, const std::string& name) {
    FileDescriptor file(sys(&SystemCalls::openat, target.dir(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode));
    if (!file.isOpen())
        raiseWriteError(errno, target.dir());
    return file;
}

void writeAll(const FileDescriptor& file, std::string_view bytes, int directory) {
    while (!bytes.empty()) {
        const ssize_t written = sys(&SystemCalls::write, file.get(), bytes.data(), bytes.size());
        if (written < 0)
            raiseWriteError(errno, directory);
        if (written == 0) // no progress, and none to come: looping would never end
            raiseWriteError(EIO, directory);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Rule 5. The mode is set for a new file too: the umask could leave it unwritable for its
// owner, and the next save would then be refused.
void setPermissions(const FileDescriptor& file, const Target& target) {
    mode_t mode = newFileMode;
    if (target.existing) {
        // An ordinary user may not give a file away: the new file then stays theirs.
        if (sys(&SystemCalls::fchown, file.get(), target.existing->st_uid,
                target.existing->st_gid) != 0 &&
            errno != EPERM && errno != EINVAL)
            raiseWriteError(errno, target.dir());
        // After the owner: changing the owner clears the set-user-ID and set-group-ID bits.
        mode = target.existing->st_mode & 07777;
    }
    if (sys(&SystemCalls::fchmod, file.get(), mode) != 0)
        raiseWriteError(errno, target.dir());
}

// A failed flush is never repeated on the same file: the kernel may already have dropped
// the pages it could not write, and a second flush would report them safe.
void flushToDisk(const FileDescriptor& file, int directory) {
    if (sys(&SystemCalls::fsync, file.get()) != 0)
        raiseWriteError(errno, directory);
}

void fill(const FileDescriptor& file, const Target& target, std::string_view bytes) {
    writeAll(file, bytes, target.dir());
    setPermissions(file, target);
    flushToDisk(file, target.dir());
}

// Links the unnamed file in under `name`, through /proc, the one way an ordinary user can;
// nothing when /proc is not mounted.
std::optional<TemporaryName> nameUnnamed(const FileDescriptor& file, const Target& target,
                                         const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    if (sys(&SystemCalls::linkat, AT_FDCWD, self.c_str(), target.dir(), name.c_str(),
            AT_SYMLINK_FOLLOW) == 0)
        return std::optional<TemporaryName>(std::in_place, target.dir(), name);
    if (errno != ENOENT)
        raiseWriteError(errno, target.dir());
    return std::nullopt;
}

// Rule 1's first half: the new contents, complete, flushed to disk and closed, under the
// temporary name.
TemporaryName prepareBeside(const Target& target, std::string_view bytes) {
    const std::string name = temporaryNameFor(target.name);
    if (std::optional<FileDescriptor> unnamed = openUnnamedBeside(target)) {
        fill(*unnamed, target, bytes);
        if (std::optional<TemporaryName> named = nameUnnamed(*unnamed, target, name)) {
            if (!closedCleanly(*unnamed))
                raiseWriteError(errno, target.dir());
            return std::move(*named);
        }
        // It cannot be given a name here, so start again with a named file.
    }
    FileDescriptor file = openNamedBeside(target, name);
    TemporaryName named(target.dir(), name);
    fill(file, target, bytes);
    if (!closedCleanly(file))
        raiseWriteError(errno, target.dir());
    return named;
}

// Rule 1's second half. False when the target cannot be renamed over, as a file
// bind-mounted into place, or one that a sticky directory keeps from this user.
bool renameOverTarget(TemporaryName& temporary, const Target& target) {
    if (sys(&SystemCalls::renameat, target.dir(), temporary.c_str(), target.dir(),
            target.name.c_str()) != 0) {
        if (target.existing && (errno == EBUSY || errno == EPERM))
            return false;
        raiseWriteError(errno, target.dir());
    }
    temporary.markPlaced();
    return true;
}

// Makes the rename survive a crash. A failure is still reported, although readers already
// see the new file: it may not be there after a crash. EINVAL: a file system that cannot
// flush a directory has nothing to flush.
void flushDirectory(const Target& target) {
    if (sys(&SystemCalls::fsync, target.dir()) != 0 && errno != EINVAL)
        raiseWriteError(errno, target.dir());
}

// Rules 1 and 2. False, with nothing left behind, when the target cannot be renamed over.
bool replaceAtomically(const Target& target, std::string_view bytes) {
    TemporaryName temporary = prepareBeside(target, bytes);
    if (!renameOverTarget(temporary, target))
        return false;
    flushDirectory(target);
    return true;
}

// Rule 7. NOT ATOMIC: a crash or a failure part-way leaves the file partly rewritten, and
// a reader meanwhile may see a mixture. Used only where a replacement cannot work at all.
void rewriteInPlace(const Target& target, std::string_view bytes) {
    FileDescriptor file(sys(&SystemCalls::openat, target.dir(), target.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0u));
    if (!file.isOpen())
        raiseWriteError(errno, target.dir());
    writeAll(file, bytes, target.dir());
    if (sys(&SystemCalls::ftruncate, file.get(), static_cast<off_t>(bytes.size())) != 0)
        raiseWriteError(errno, target.dir());
    flushToDisk(file, target.dir());
    if (!closedCleanly(file))
        raiseWriteError(errno, target.dir());
}

} // namespace

std::string temporaryNameFor(std::string_view fileName) {
    return "." + std::string(fileName) + ".vantor-new";
}

std::string readProfileFile(const std::string& path) {
    FileDescriptor file(sys(&SystemCalls::openat, AT_FDCWD, path.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0u));
    if (!file.isOpen())
        raiseReadError(errno, path);
    struct stat status {};
    if (sys(&SystemCalls::fstatat, file.get(), "", &status, AT_EMPTY_PATH) != 0)
        raiseReadError(errno, path);
    if (!S_ISREG(status.st_mode))
        throw EInOutError(ioCode::accessDenied);
    std::string bytes = readWhole(file, status.st_size, path);
    if (!closedCleanly(file))
        raiseReadError(errno, path);
    return bytes;
}

// A save never destroys the profile. The rules it keeps:
// 1. The new contents are written to a new file beside the target (an unnamed file, linked
//    in under the temporary name at the end, where the file system allows it; else that
//    name, created exclusively), whole, despite short writes; flushed to disk and closed,
//    both checked; then renamed over the target in one atomic step, and the directory
//    flushed. A reader, another copy of the program or a crash at any moment sees the old
//    file or the new one, never a mixture or an empty file.
// 2. Any failure before the rename removes the new file, leaves the old one byte for byte,
//    and raises the error of the first step that failed; a failure while cleaning up never
//    replaces it. A failed flush is never retried on the same file.
// 3. Refused with 5 before anything is created: a directory or other non-regular file in
//    the target's place, and a read-only target (no write bit, or not writable for us).
// 4. A symbolic link is written through to its final target, the new file made beside
//    that target, and stays a link; a dangling link creates its target; a cycle raises 3.
// 5. An existing file keeps its permission bits, and its owner where we may set it; a new
//    file is readable and writable by its owner only. Hard links and extended attributes
//    are not kept.
// 6. A save holds an exclusive, advisory lock on the target's directory (not blocking,
//    retried for about a second, then 32), so two copies never interleave their saves;
//    under it, a temporary file a crashed save left behind is removed. Loads take no lock.
// 7. Where no new file can take the target's place (a read-only directory holding a
//    writable target, a target bind-mounted into place) the target is rewritten in place:
//    from the start, then cut to length, then flushed. This one case is not atomic.
// 8. Every descriptor is closed on every path, and none is inherited by a child process.
void writeProfileFile(const std::string& path, std::string_view bytes) {
    const Target target = resolveTarget(path);
    refuseUnwritableTarget(target);
    lockDirectory(target);
    removeStaleTemporary(target);
    if (target.existing && !directoryTakesNewFiles(target))
        return rewriteInPlace(target, bytes);
    if (!replaceAtomically(target, bytes))
        rewriteInPlace(target, bytes);
}

} // namespace vantor
