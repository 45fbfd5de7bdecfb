// Every system call of every load and save path failing, in turn, with each error the
// operating system can give there, once and from then on: the right code and message, the
// old profile byte for byte, no temporary file, no descriptor left open.
//
// The record's own tests (tests/user/profileFaultsTest.cpp) sweep EIO once and from then
// on, ENOSPC once and EINTR once; this sweep adds the other errors, ENOSPC from then on and
// EINTR on every call, and checks the messages too. Here the save's other paths are chosen
// by what the calls are asked to do, not by their numbers, so that every call position of
// those paths is swept as well, EINTR included.

#include "faultInjection.h"
#include "ioErrors.h"
#include "recordTesting.h"
#include "scenarios.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::allScenarios;
using vantor::test::FaultInjector;
using vantor::test::isTemporaryName;
using vantor::test::newBytes;
using vantor::test::newUser;
using vantor::test::oldBytes;
using vantor::test::oldUser;
using vantor::test::Repeat;
using vantor::test::Scenario;
using vantor::test::SysCall;
using Names = std::vector<std::string>;
namespace os = vantor::os;

namespace {

// The codes and messages the user is to see, as the record's error table gives them.
struct Report {
    int osError;
    int savingCode;
    int loadingCode;
};
constexpr Report reports[] = {
    {ENOSPC, 112, 112}, {EDQUOT, 112, 112}, {EFBIG, 112, 112}, {EACCES, 5, 5},
    {EROFS, 5, 5},      {EMFILE, 4, 4},     {EIO, 29, 30},
};

const Report& reportFor(int osError) {
    for (const Report& report : reports)
        if (report.osError == osError)
            return report;
    std::abort();
}

std::string messageFor(int code) {
    switch (code) {
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// A profile that cannot be renamed over, as one bind-mounted into place.
int renameRefused(int, const char*, int, const char*) {
    errno = EBUSY;
    return -1;
}

// The calls beneath the fault injector: the real ones, or those of the scenario's world.
os::SystemCalls worldOf(Scenario scenario) {
    os::SystemCalls calls = os::realSystemCalls();
    if (scenario == Scenario::SaveWithoutUnnamedFiles)
        calls.openat = vantor::test::openWithoutUnnamedFiles;
    if (scenario == Scenario::SaveInPlace)
        calls.renameat = renameRefused;
    return calls;
}

// A scenario's stage, run the way the user sees it: by what it raised, message and all.
class Stage : public vantor::test::ScenarioStage {
public:
    using ScenarioStage::ScenarioStage;

    bool isLoad() const { return vantor::test::isLoad(scenario()); }

    // The scenario's load or save through the seam as it stands; what it raised, if anything.
    std::optional<vantor::EInOutError> run() {
        try {
            perform();
        } catch (const vantor::EInOutError& error) {
            return error;
        }
        return std::nullopt;
    }
};

// What a clean run of a scenario does: how many calls of each kind, and for the calls
// whose failure the code may rightly shrug off, which ones they are.
struct CleanRun {
    std::vector<int> counts;
    std::vector<bool> closeIsOfDirectory;   // closing what was only read through
    std::vector<bool> accessIsOfDirectory;  // may the directory take new files?
    std::vector<bool> openIsOfDirectory;    // one not to be read may still be passed through
    std::vector<bool> openIsForReading;     // a save may open the profile for writing instead
    bool isSave = false;
};

CleanRun* recording = nullptr;
os::SystemCalls recordingBeneath;

int recordingClose(int fd) {
    struct stat status {};
    recording->closeIsOfDirectory.push_back(
        ::fstat(fd, &status) == 0 && (S_ISDIR(status.st_mode) || status.st_nlink == 0));
    return recordingBeneath.close(fd);
}

int recordingOpen(int dirFd, const char* path, int flags, mode_t mode) {
    recording->openIsOfDirectory.push_back((flags & O_DIRECTORY) != 0);
    recording->openIsForReading.push_back((flags & (O_ACCMODE | O_DIRECTORY)) == O_RDONLY);
    return recordingBeneath.openat(dirFd, path, flags, mode);
}

int recordingAccess(int dirFd, const char* path, int mode, int flags) {
    recording->accessIsOfDirectory.push_back(std::string_view(path) == ".");
    return recordingBeneath.faccessat(dirFd, path, mode, flags);
}

CleanRun cleanRunOf(Scenario scenario) {
    Stage stage(scenario);
    CleanRun run;
    run.isSave = !stage.isLoad();
    recording = &run;
    recordingBeneath = worldOf(scenario);
    os::SystemCalls calls = recordingBeneath;
    calls.close = recordingClose;
    calls.faccessat = recordingAccess;
    calls.openat = recordingOpen;
    const os::ScopedSystemCalls installed(calls);
    FaultInjector counting;
    const bool clean = !stage.run();
    recording = nullptr;
    if (!clean)
        return {};
    for (const SysCall call : vantor::test::allSysCalls)
        run.counts.push_back(counting.calls(call));
    return run;
}

// Whether the code may rightly carry on when this call fails with `osError`: the removal
// of a temporary name (the stale one, or after an earlier error), the close of a
// directory or of the profile a save replaced, a directory that will not take new files,
// where the profile is rewritten in place instead, a directory the user may not read,
// which a save only passes through, the profile a save may not read, whose access control
// list it reads through a descriptor for writing instead, and a lock refused with EACCES,
// which is how some systems say that another holds it (here nobody does, so the save goes
// ahead).
bool mayCarryOn(const CleanRun& clean, SysCall call, int nth, int osError) {
    const auto at = std::size_t(nth - 1);
    switch (call) {
    case SysCall::Unlink:
        return true;
    case SysCall::Close:
        return clean.closeIsOfDirectory[at];
    case SysCall::Access:
        return clean.accessIsOfDirectory[at] && osError == EACCES;
    case SysCall::Open:
        return (clean.openIsOfDirectory[at] || (clean.isSave && clean.openIsForReading[at])) &&
               osError == EACCES;
    case SysCall::Lock:
        return osError == EACCES;
    default:
        return false;
    }
}

enum class Fault { Once, FromThenOn, InterruptEveryCall };

const char* nameOf(Fault fault) {
    switch (fault) {
    case Fault::Once:
        return "once";
    case Fault::FromThenOn:
        return "from then on";
    case Fault::InterruptEveryCall:
        return "every call";
    }
    return "?";
}

// Every call of the kind from the nth on is interrupted, then goes through when repeated:
// the calls alternate between interrupted and repeated. Enough for a run that makes
// every call twice.
void interruptEveryCall(FaultInjector& faults, SysCall call, int nth, int callsInCleanRun) {
    for (int k = nth; k <= nth + 2 * callsInCleanRun; k += 2)
        faults.failAt(call, k, EINTR);
}

} // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(SysCall)
Q_DECLARE_METATYPE(Fault)

class FaultSweepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void otherErrorsAtAnyCallGiveTheirMessageAndLeaveProfileIntact_data();
    void otherErrorsAtAnyCallGiveTheirMessageAndLeaveProfileIntact();
};

void FaultSweepTest::otherErrorsAtAnyCallGiveTheirMessageAndLeaveProfileIntact_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<SysCall>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("osError");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("callsOfKind");
    QTest::addColumn<bool>("mayCarryOn");

    struct Failure {
        int osError;
        Fault fault;
    };
    // EIO both ways, ENOSPC once and EINTR once are swept by the record's own tests.
    const Failure failures[] = {
        {ENOSPC, Fault::FromThenOn}, {EDQUOT, Fault::Once},   {EDQUOT, Fault::FromThenOn},
        {EFBIG, Fault::Once},        {EFBIG, Fault::FromThenOn}, {EACCES, Fault::Once},
        {EACCES, Fault::FromThenOn}, {EROFS, Fault::Once},    {EROFS, Fault::FromThenOn},
        {EMFILE, Fault::Once},       {EMFILE, Fault::FromThenOn}, {EINTR, Fault::InterruptEveryCall},
    };
    for (const Scenario scenario : allScenarios) {
        const CleanRun clean = cleanRunOf(scenario);
        QVERIFY2(!clean.counts.empty(), nameOf(scenario));
        for (std::size_t kind = 0; kind < clean.counts.size(); ++kind) {
            const SysCall call = vantor::test::allSysCalls[kind];
            for (int nth = 1; nth <= clean.counts[kind]; ++nth)
                for (const Failure& failure : failures)
                    QTest::addRow("%s: %s %d, %s %s", nameOf(scenario),
                                  vantor::test::sysCallName(call), nth,
                                  strerrorname_np(failure.osError), nameOf(failure.fault))
                        << scenario << call << nth << failure.osError << failure.fault
                        << clean.counts[kind] << mayCarryOn(clean, call, nth, failure.osError);
        }
    }
}

void FaultSweepTest::otherErrorsAtAnyCallGiveTheirMessageAndLeaveProfileIntact() {
    QFETCH(Scenario, scenario);
    QFETCH(SysCall, call);
    QFETCH(int, nth);
    QFETCH(int, osError);
    QFETCH(Fault, fault);
    QFETCH(int, callsOfKind);
    QFETCH(bool, mayCarryOn);

    Stage stage(scenario);
    const int descriptorsBefore = vantor::test::openDescriptorCount();
    std::optional<vantor::EInOutError> raised;
    bool renamed = false;   // the new file took the old one's place before the failure
    bool rewriting = false; // the old file was being rewritten in place, not atomically
    {
        const os::SystemCalls world = worldOf(scenario);
        const os::ScopedSystemCalls installed(world);
        FaultInjector faults;
        if (fault == Fault::InterruptEveryCall)
            interruptEveryCall(faults, call, nth, callsOfKind);
        else
            faults.failAt(call, nth, osError,
                          fault == Fault::Once ? Repeat::Once : Repeat::FromThenOn);
        raised = stage.run();
        QVERIFY(faults.injected());
        const bool pastRename = faults.calls(SysCall::Rename) > 0 && call != SysCall::Rename;
        renamed = pastRename && scenario != Scenario::SaveInPlace;
        rewriting = pastRename && scenario == Scenario::SaveInPlace;
    }
    QCOMPARE(vantor::test::openDescriptorCount(), descriptorsBefore);

    if (!raised) {
        QVERIFY2(mayCarryOn || osError == EINTR, "a failure went unreported");
        if (stage.isLoad())
            QCOMPARE(stage.loaded(), oldUser);
        else
            QCOMPARE(stage.profileBytes(), newBytes);
        Names left = stage.names();
        if (call == SysCall::Unlink) // a stale name that could not go waits for the next save
            std::erase_if(left, isTemporaryName);
        QCOMPARE(left, stage.namesWithProfile());
        return;
    }

    QVERIFY2(osError != EINTR, "an interruption reached the user");
    const Report& report = reportFor(osError);
    // A lock refused with EACCES for good is one another copy holds without end.
    const bool heldForGood = call == SysCall::Lock && osError == EACCES;
    const int code = heldForGood      ? vantor::ioCode::sharingViolation
                     : stage.isLoad() ? report.loadingCode
                                      : report.savingCode;
    QCOMPARE(raised->ErrorCode, code);
    QCOMPARE(std::string(raised->what()), messageFor(code));
    if (stage.isLoad()) {
        QCOMPARE(stage.loaded(), newUser); // read whole before any field changes
        return;
    }
    if (scenario == Scenario::SaveNew && !renamed) {
        QCOMPARE(stage.names(), Names{});
        return;
    }
    QCOMPARE(stage.names(), stage.namesWithProfile());
    QCOMPARE(stage.profileMode(), stage.expectedMode());
    if (!rewriting) // a rewrite in place may stop part-way, as documented
        QCOMPARE(stage.profileBytes(), renamed ? newBytes : oldBytes);
}

QTEST_APPLESS_MAIN(FaultSweepTest)
#include "faultSweepTest.moc"
