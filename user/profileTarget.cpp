#include "profileTarget.h"

#include "ioErrors.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantor::store {
namespace {

// Linux's own limit on the symbolic links it follows for one path.
constexpr int maxSymbolicLinks = 40;

// Open for reading, so that it can be flushed; a directory the user may write to but not
// list (mode 0311, a drop box) is only reached through, and cannot be flushed.
FileDescriptor openDirectory(int at, const std::string& path) {
    FileDescriptor directory(
        sys(&SystemCalls::openat, at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0u));
    if (!directory.isOpen() && errno == EACCES)
        directory = FileDescriptor(
            sys(&SystemCalls::openat, at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0u));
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

} // namespace

// The kernel's rule for links and files in shared folders (fs.protected_symlinks and
// fs.protected_regular), which it cannot apply to links the save follows itself, nor to a
// file it renames over: in a sticky folder that anyone may write to, an entry is followed or
// written only when it belongs to the user or to the folder's owner. Anyone else could have
// put it there, to make the save replace a file of their choosing, or to receive the
// profile in a file of their own.
void refuseOthersEntryInSharedFolder(int directory, const struct stat& entry) {
    struct stat folder {};
    if (sys(&SystemCalls::fstatat, directory, "", &folder, AT_EMPTY_PATH) != 0)
        raiseWriteError(errno, directory);
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (shared && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid)
        throw EInOutError(ioCode::accessDenied);
}

void refreshTarget(Target& target) {
    struct stat status {};
    if (sys(&SystemCalls::fstatat, target.dir(), target.name.c_str(), &status,
            AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            raiseWriteError(errno, target.dir());
        target.existing.reset();
        return;
    }
    refuseOthersEntryInSharedFolder(target.dir(), status);
    if (S_ISLNK(status.st_mode)) // put there while this save waited: not the profile it meant
        throw EInOutError(ioCode::accessDenied);
    target.existing = status;
}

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
        refuseOthersEntryInSharedFolder(target.dir(), status);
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

} // namespace vantor::store
