#pragma once
// Fault injection for the profile file's system calls, over the seam in user/systemCalls.h.
//
// While a FaultInjector lives it stands in for the system-call table: it numbers the calls
// of each kind from 1, makes the chosen ones fail with a chosen errno (once, or from then
// on), and can run an action just before a chosen call. Every call it does not fail goes
// on to the table that was in use when it was made (the real calls, or a test's own
// table beneath it). close is always passed on, since on Linux it releases the
// descriptor whatever it reports; an injected close fault only changes the report.
//
// A sweep runs an operation once to learn how many calls of each kind it makes, then again
// with each of them failing in turn:
//
//     int writes;
//     { FaultInjector counting; user.SaveToFile(path); writes = counting.calls(SysCall::Write); }
//     for (int k = 1; k <= writes; ++k) {
//         FaultInjector faults;
//         faults.failAt(SysCall::Write, k, ENOSPC);
//         ... the save raises 112 and the old file is intact
//     }
//
// Actions run with the table beneath in place (not counted, never failed), so an action may
// itself load or save: kill the process (a crash torture), or block until another process
// has done its part (a concurrency test). One injector at a time; a forked child inherits
// it with its counts.

#include "systemCalls.h"

#include <functional>
#include <vector>

namespace vantor::test {

// openat as on a file system without unnamed files (O_TMPFILE refused with EOPNOTSUPP), on
// the real calls: saves fall back to a named temporary file.
int openWithoutUnnamedFiles(int dirFd, const char* path, int flags, mode_t mode);

// One per entry of os::SystemCalls.
enum class SysCall {
    Open,
    Stat,
    ReadLink,
    Access,
    Lock,
    Read,
    Write,
    Chown,
    Chmod,
    Sync,
    Truncate,
    Link,
    Rename,
    Unlink,
    GetXattr,
    SetXattr,
    RemoveXattr,
    Close,
};

inline constexpr SysCall allSysCalls[] = {
    SysCall::Open,     SysCall::Stat,  SysCall::ReadLink, SysCall::Access, SysCall::Lock,
    SysCall::Read,     SysCall::Write, SysCall::Chown,    SysCall::Chmod,  SysCall::Sync,
    SysCall::Truncate, SysCall::Link,  SysCall::Rename,   SysCall::Unlink, SysCall::GetXattr,
    SysCall::SetXattr, SysCall::RemoveXattr, SysCall::Close,
};

// The POSIX name of the call, for test reports ("write", "renameat").
const char* sysCallName(SysCall call);

enum class Repeat { Once, FromThenOn };

class FaultInjector {
public:
    FaultInjector();
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // The `nth` call of kind `call` (1 = the first) fails with `osError`; with FromThenOn,
    // so does every later one of that kind.
    void failAt(SysCall call, int nth, int osError, Repeat repeat = Repeat::Once);

    // Runs `action` just before the `nth` call of kind `call` is made (or failed).
    void runBefore(SysCall call, int nth, std::function<void()> action);

    // Calls of that kind so far, failed ones included.
    int calls(SysCall call) const;

    // Whether any planned failure has happened yet.
    bool injected() const { return injected_; }

    // For the stand-in calls: counts the call, runs its actions, and returns the errno it
    // is to fail with, or 0 to pass it on to next().
    int enter(SysCall call);
    const os::SystemCalls& next() const { return next_; }

private:
    struct Fault {
        SysCall call;
        int nth;
        int osError;
        Repeat repeat;
    };
    struct Action {
        SysCall call;
        int nth;
        std::function<void()> run;
    };

    std::vector<int> counts_;
    std::vector<Fault> faults_;
    std::vector<Action> actions_;
    bool injected_ = false;
    const os::SystemCalls& next_;
    os::ScopedSystemCalls installed_;
};

} // namespace vantor::test
