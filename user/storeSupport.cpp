#include "storeSupport.h"

#include "ioErrors.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace vantor::store {
namespace {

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

} // namespace

bool closedCleanly(FileDescriptor& file) {
    return systemCalls().close(file.release()) == 0 || errno == EINTR;
}

PathParts splitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view directory = ".";
    std::string_view name = path;
    if (slash != std::string_view::npos) {
        directory = path.substr(0, std::max<std::size_t>(slash, 1));
        name = path.substr(slash + 1);
    }
    if (name.empty())
        name = ".";
    // Built from views in one step: assigning a literal to a string built just before
    // draws a false -Wrestrict warning from GCC 12's string code.
    return {std::string(directory), std::string(name)};
}

[[noreturn]] void raiseReadError(int osError, const std::string& path) {
    const bool directoryMissing =
        osError == ENOENT && isMissingDirectory(splitPath(path).directory);
    throw EInOutError(ioErrorCode(osError, Transfer::Reading, directoryMissing));
}

[[noreturn]] void raiseWriteError(int osError, int directory) {
    const bool directoryMissing =
        directory == noDirectory ? osError == ENOENT : isDeleted(directory);
    throw EInOutError(
        ioErrorCode(directoryMissing ? ENOENT : osError, Transfer::Writing, directoryMissing));
}

} // namespace vantor::store
