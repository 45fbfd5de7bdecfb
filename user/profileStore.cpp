#include "profileStore.h"

#include "ioErrors.h"
#include "memoryBudget.h"
#include "profileLock.h"
#include "profileTarget.h"
#include "storeSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace vantor {
namespace {

using namespace store;

// The profile holds the password's hash: a new one is for its owner's eyes only.
constexpr mode_t newFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// Names taken by someone else before a save gives up: each is drawn at random, so a clash
// is someone else's doing, not chance.
constexpr int nameAttempts = 16;

// Hidden, and telling whose it is: ".Users.txt.vantor-" and a random suffix.
std::string temporaryPrefix(std::string_view fileName) {
    // Appended piece by piece: a literal + string draws a false -Wrestrict from GCC 12.
    constexpr std::string_view start = ".", end = ".vantor-";
    std::string prefix;
    prefix.reserve(start.size() + fileName.size() + end.size());
    return prefix.append(start).append(fileName).append(end);
}

// A temporary name nobody can guess, so nobody can take it first.
std::string freshTemporaryName(std::string_view fileName) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random)
        random = static_cast<std::uint64_t>(std::random_device()()) << 32 ^ std::random_device()();
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random));
    return temporaryPrefix(fileName) + suffix;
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


// The write bits are checked apart from access, because root may write to any file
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

// During the turn no other save of the user's copies is preparing a file, so one of the
// user's found under a temporary name was left by a save that died. The directory is
// listed past the seam: tidying up, whatever it meets, cannot harm the save. Only the
// user's own files go (another user's copies take no turns with this one), and none where
// the directory may not be listed.
void removeStaleTemporaries(const Target& target) {
    const int listing = ::openat(target.dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const std::string prefix = temporaryPrefix(target.name);
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status {};
        if (std::string_view(entry->d_name).starts_with(prefix) &&
            ::fstatat(target.dir(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            sys(&SystemCalls::unlinkat, target.dir(), entry->d_name, 0);
    }
    ::closedir(entries);
}

// Where a save rewrites in place: a read-only directory can still hold a writable file.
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

// A new named file beside the target, under a temporary name nobody held before.
std::pair<FileDescriptor, TemporaryName> openNamedBeside(const Target& target) {
    for (int attempt = 1;; ++attempt) {
        std::string name = freshTemporaryName(target.name);
        FileDescriptor file(sys(&SystemCalls::openat, target.dir(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode));
        if (file.isOpen())
            return {std::move(file), TemporaryName(target.dir(), std::move(name))};
        if (errno != EEXIST || attempt == nameAttempts)
            raiseWriteError(errno, target.dir());
    }
}

using Pieces = std::span<const std::string_view>;

void writeAll(const FileDescriptor& file, Pieces pieces, int directory) {
    for (std::string_view bytes : pieces) {
        while (!bytes.empty()) {
            const ssize_t written =
                sys(&SystemCalls::write, file.get(), bytes.data(), bytes.size());
            if (written < 0)
                raiseWriteError(errno, directory);
            if (written == 0) // no progress, and none to come: looping would never end
                raiseWriteError(EIO, directory);
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

off_t sizeOf(Pieces pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    return static_cast<off_t>(size);
}

// The attribute in which the kernel keeps a file's access control list.
constexpr const char* accessListName = "system.posix_acl_access";
// The most an extended attribute can hold (XATTR_SIZE_MAX).
constexpr std::size_t largestAttribute = 65536;

// The file a save replaces, opened to read its attributes: for reading, or where the user
// may not read it, for writing, which the save may do and which changes nothing. Nothing
// when it stands no longer where the save found it.
std::optional<FileDescriptor> openReplaced(const Target& target) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileDescriptor file(
        sys(&SystemCalls::openat, target.dir(), target.name.c_str(), O_RDONLY | flags, 0u));
    if (!file.isOpen() && errno == EACCES)
        file = FileDescriptor(
            sys(&SystemCalls::openat, target.dir(), target.name.c_str(), O_WRONLY | flags, 0u));
    if (!file.isOpen())
        raiseWriteError(errno, target.dir());
    struct stat status {};
    if (sys(&SystemCalls::fstatat, file.get(), "", &status, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, target.dir());
    if (!sameFile(status, *target.existing))
        return std::nullopt;
    return file;
}

// The access control list of the file a save replaces, as the kernel keeps it: empty when
// it has none (or its file system keeps none), nothing when that cannot be told.
std::optional<std::string> accessListOfReplaced(const Target& target) {
    std::optional<FileDescriptor> replaced = openReplaced(target);
    if (!replaced)
        return std::nullopt;
    std::string list(largestAttribute, '\0');
    const ssize_t size =
        sys(&SystemCalls::fgetxattr, replaced->get(), accessListName, list.data(), list.size());
    if (size < 0 && errno != ENODATA && errno != EOPNOTSUPP)
        raiseWriteError(errno, target.dir());
    list.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    if (!closedCleanly(*replaced))
        raiseWriteError(errno, target.dir());
    return list;
}

// Whether giving a file an access control list failed because this one cannot take it: a
// file system without lists, no room for it, or a file the user may not give one.
bool listNotTaken(int osError) {
    return osError == EOPNOTSUPP || osError == ENOSPC || osError == EDQUOT || osError == E2BIG ||
           osError == EPERM;
}

// The new file gets the old one's access control list, byte for byte, and no other (not
// one that a default list of the folder gave it): the same accounts may read it as before.
// Where the list cannot be given (or the old file was replaced meanwhile by someone who
// takes no turns with this user), the file keeps no list and its group gets nothing: the
// old file's group bits were the list's mask, which its entries for other accounts
// needed, so the group itself may have had less.
void keepAccessList(const FileDescriptor& file, const Target& target, mode_t mode) {
    const std::optional<std::string> list = accessListOfReplaced(target);
    if (list && !list->empty()) {
        if (sys(&SystemCalls::fsetxattr, file.get(), accessListName, list->data(), list->size(),
                0) == 0)
            return;
        if (!listNotTaken(errno))
            raiseWriteError(errno, target.dir());
    }
    if (sys(&SystemCalls::fremovexattr, file.get(), accessListName) != 0 && errno != ENODATA &&
        errno != EOPNOTSUPP)
        raiseWriteError(errno, target.dir());
    if (list && list->empty())
        return;
    if (sys(&SystemCalls::fchmod, file.get(), mode & ~S_IRWXG) != 0)
        raiseWriteError(errno, target.dir());
}

// The mode is set for a new file too: the umask could leave it unwritable for its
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
    if (target.existing)
        keepAccessList(file, target, mode);
}

// A failed flush is never repeated on the same file: the kernel may already have dropped
// the pages it could not write, and a second flush would report them safe.
void flushToDisk(const FileDescriptor& file, int directory) {
    if (sys(&SystemCalls::fsync, file.get()) != 0)
        raiseWriteError(errno, directory);
}

void fill(const FileDescriptor& file, const Target& target, Pieces bytes) {
    writeAll(file, bytes, target.dir());
    setPermissions(file, target);
    flushToDisk(file, target.dir());
}

// Links the unnamed file in under `name`, through /proc, the one way an ordinary user can;
// nothing when /proc is not mounted.
std::optional<TemporaryName> nameUnnamed(const FileDescriptor& file, const Target& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    for (int attempt = 1;; ++attempt) {
        std::string name = freshTemporaryName(target.name);
        if (sys(&SystemCalls::linkat, AT_FDCWD, self.c_str(), target.dir(), name.c_str(),
                AT_SYMLINK_FOLLOW) == 0)
            return std::optional<TemporaryName>(std::in_place, target.dir(), std::move(name));
        if (errno == ENOENT)
            return std::nullopt;
        if (errno != EEXIST || attempt == nameAttempts)
            raiseWriteError(errno, target.dir());
    }
}

// The new contents, complete, flushed to disk and closed, under a temporary name.
TemporaryName prepareBeside(const Target& target, Pieces bytes) {
    if (std::optional<FileDescriptor> unnamed = openUnnamedBeside(target)) {
        fill(*unnamed, target, bytes);
        if (std::optional<TemporaryName> named = nameUnnamed(*unnamed, target)) {
            if (!closedCleanly(*unnamed))
                raiseWriteError(errno, target.dir());
            return std::move(*named);
        }
        // It cannot be given a name here, so start again with a named file.
    }
    auto [file, named] = openNamedBeside(target);
    fill(file, target, bytes);
    if (!closedCleanly(file))
        raiseWriteError(errno, target.dir());
    return std::move(named); // a structured binding is not moved from by itself
}

// False when the target cannot be renamed over, as a file bind-mounted into place, or
// one that a sticky directory keeps from this user.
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
// flush a directory has nothing to flush; EBADF: a directory the user may not read.
void flushDirectory(const Target& target) {
    if (sys(&SystemCalls::fsync, target.dir()) != 0 && errno != EINVAL && errno != EBADF)
        raiseWriteError(errno, target.dir());
}

// False, with nothing left behind, when the target cannot be renamed over.
bool replaceAtomically(const Target& target, Pieces bytes) {
    TemporaryName temporary = prepareBeside(target, bytes);
    if (!renameOverTarget(temporary, target))
        return false;
    flushDirectory(target);
    return true;
}

bool namesFile(const Target& target, const struct stat& file) {
    struct stat named {};
    if (sys(&SystemCalls::fstatat, target.dir(), target.name.c_str(), &named,
            AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            raiseWriteError(errno, target.dir());
        return false;
    }
    return sameFile(named, file);
}

// NOT ATOMIC: a crash or a failure part-way leaves the file partly rewritten, and
// a reader meanwhile may see a mixture. Used only where a replacement cannot work at all.
// Opened by name during the turn, so that it is the profile as it stands now; one that
// somebody replaced while it was being written (a copy that takes no turns with this one:
// another user's) is reported as in use, for the save did not reach the profile.
void rewriteInPlace(const Target& target, Pieces bytes) {
    FileDescriptor file(sys(&SystemCalls::openat, target.dir(), target.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0u));
    if (!file.isOpen())
        raiseWriteError(errno, target.dir());
    struct stat opened {};
    if (sys(&SystemCalls::fstatat, file.get(), "", &opened, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, target.dir());
    if (!S_ISREG(opened.st_mode))
        throw EInOutError(ioCode::accessDenied);
    refuseOthersEntryInSharedFolder(target.dir(), opened);
    writeAll(file, bytes, target.dir());
    if (sys(&SystemCalls::ftruncate, file.get(), sizeOf(bytes)) != 0)
        raiseWriteError(errno, target.dir());
    flushToDisk(file, target.dir());
    if (!namesFile(target, opened))
        throw EInOutError(ioCode::sharingViolation);
    if (!closedCleanly(file))
        raiseWriteError(errno, target.dir());
}

} // namespace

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

void writeProfileFile(const std::string& path, Pieces bytes) {
    Target target = resolveTarget(path);
    refuseUnwritableTarget(target);
    const SaveLock turn(target);
    // Another copy may have replaced the profile while this one waited for its turn.
    refreshTarget(target);
    refuseUnwritableTarget(target);
    removeStaleTemporaries(target);
    if (target.existing && !directoryTakesNewFiles(target))
        rewriteInPlace(target, bytes);
    else if (!replaceAtomically(target, bytes))
        rewriteInPlace(target, bytes);
}

} // namespace vantor
