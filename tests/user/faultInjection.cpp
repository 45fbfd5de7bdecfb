#include "faultInjection.h"

#include "systemCalls.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>

namespace vantor::test {

int openWithoutUnnamedFiles(int dirFd, const char* path, int flags, mode_t mode) {
    // O_TMPFILE is several bits, among them that of O_DIRECTORY, so all of them are compared;
    // testing for any one would also refuse a plain open of a directory.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return os::realSystemCalls().openat(dirFd, path, flags, mode);
}
namespace {

using os::SystemCalls;

FaultInjector* active = nullptr;

// The stand-in for one entry: asks the injector, then fails or passes the call on.
template <SysCall kind, auto entry> struct StandIn;

// Result and parameters are deduced from the table entry's own type, so one template serves calls
// of different signatures.
template <SysCall kind, typename Result, typename... Parameters,
          Result (*SystemCalls::*entry)(Parameters...)>
struct StandIn<kind, entry> {
    static Result call(Parameters... arguments) {
        if (const int osError = active->enter(kind)) {
            errno = osError;
            return -1;
        }
        return (active->next().*entry)(arguments...);
    }
};

// Linux releases the descriptor however close ends, so close is always passed on.
int closeStandIn(int fd) {
    // Asked before closing, so an action planned for this call still finds the descriptor open.
    const int osError = active->enter(SysCall::Close);
    const int result = active->next().close(fd);
    if (osError == 0)
        return result;
    // Set after the real close, which may itself have changed errno.
    errno = osError;
    return -1;
}

// Kind and entry are separate arguments, so a mismatched pair would still compile and count calls
// under the wrong kind.
const SystemCalls standIns{
    .openat = StandIn<SysCall::Open, &SystemCalls::openat>::call,
    .fstatat = StandIn<SysCall::Stat, &SystemCalls::fstatat>::call,
    .readlinkat = StandIn<SysCall::ReadLink, &SystemCalls::readlinkat>::call,
    .faccessat = StandIn<SysCall::Access, &SystemCalls::faccessat>::call,
    .fcntlLock = StandIn<SysCall::Lock, &SystemCalls::fcntlLock>::call,
    .read = StandIn<SysCall::Read, &SystemCalls::read>::call,
    .write = StandIn<SysCall::Write, &SystemCalls::write>::call,
    .fchown = StandIn<SysCall::Chown, &SystemCalls::fchown>::call,
    .fchmod = StandIn<SysCall::Chmod, &SystemCalls::fchmod>::call,
    .fsync = StandIn<SysCall::Sync, &SystemCalls::fsync>::call,
    .ftruncate = StandIn<SysCall::Truncate, &SystemCalls::ftruncate>::call,
    .linkat = StandIn<SysCall::Link, &SystemCalls::linkat>::call,
    .renameat = StandIn<SysCall::Rename, &SystemCalls::renameat>::call,
    .unlinkat = StandIn<SysCall::Unlink, &SystemCalls::unlinkat>::call,
    .fgetxattr = StandIn<SysCall::GetXattr, &SystemCalls::fgetxattr>::call,
    .fsetxattr = StandIn<SysCall::SetXattr, &SystemCalls::fsetxattr>::call,
    .fremovexattr = StandIn<SysCall::RemoveXattr, &SystemCalls::fremovexattr>::call,
    .close = closeStandIn,
};

// The enum's values index counts_, which is sized by allSysCalls: a new kind must be added to
// both.
std::size_t indexOf(SysCall call) {
    return static_cast<std::size_t>(call);
}

} // namespace

const char* sysCallName(SysCall call) {
    switch (call) {
    case SysCall::Open:
        return "openat";
    case SysCall::Stat:
        return "fstatat";
    case SysCall::ReadLink:
        return "readlinkat";
    case SysCall::Access:
        return "faccessat";
    case SysCall::Lock:
        return "fcntl";
    case SysCall::Read:
        return "read";
    case SysCall::Write:
        return "write";
    case SysCall::Chown:
        return "fchown";
    case SysCall::Chmod:
        return "fchmod";
    case SysCall::Sync:
        return "fsync";
    case SysCall::Truncate:
        return "ftruncate";
    case SysCall::Link:
        return "linkat";
    case SysCall::Rename:
        return "renameat";
    case SysCall::Unlink:
        return "unlinkat";
    case SysCall::GetXattr:
        return "fgetxattr";
    case SysCall::SetXattr:
        return "fsetxattr";
    case SysCall::RemoveXattr:
        return "fremovexattr";
    case SysCall::Close:
        return "close";
    }
    return "?";
}

FaultInjector::FaultInjector()
    : counts_(std::size(allSysCalls), 0), next_(os::systemCalls()), installed_(standIns) {
    if (active != nullptr)
        std::abort(); // two injectors would count each other's calls
    active = this;
}

FaultInjector::~FaultInjector() {
    active = nullptr;
}

// Numbers count from the injector's construction, not from this call. When several faults match
// one call, the first planned wins.
void FaultInjector::failAt(SysCall call, int nth, int osError, Repeat repeat) {
    faults_.push_back({call, nth, osError, repeat});
}

void FaultInjector::runBefore(SysCall call, int nth, std::function<void()> action) {
    actions_.push_back({call, nth, std::move(action)});
}

int FaultInjector::calls(SysCall call) const {
    return counts_[indexOf(call)];
}

int FaultInjector::enter(SysCall call) {
    const int nth = ++counts_[indexOf(call)];
    // An action must not call runBefore on this injector: growing the vector would break this
    // loop.
    for (const Action& action : actions_) {
        if (action.call == call && action.nth == nth) {
            const os::ScopedSystemCalls underneath(next_);
            action.run();
        }
    }
    // Searched after the actions, so an action can still plan a failure for the very call it
    // precedes. With nth 2 and FromThenOn, call 1 returns 0 and calls 2, 3 and later return the
    // error.
    for (const Fault& fault : faults_) {
        const bool due =
            fault.nth == nth || (fault.repeat == Repeat::FromThenOn && nth > fault.nth);
        if (fault.call == call && due) {
            injected_ = true;
            return fault.osError;
        }
    }
    return 0;
}

} // namespace vantor::test
