// Loading and saving when system calls fail, are interrupted, come back short, or the
// process dies between them: every call position of every kind, through the seam.

#include "faultInjection.h"
#include "ioErrors.h"
#include "recordTesting.h"
#include "scenarios.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::allScenarios;
using vantor::test::errorCodeOf;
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

namespace {

struct PlannedFault {
    SysCall call;
    int nth;
    int osError;
};

// The faults that put a save on its other paths: a file system without unnamed files,
// a target that cannot be renamed over.
std::vector<PlannedFault> pathChoosingFaults(Scenario scenario) {
    switch (scenario) {
    case Scenario::SaveWithoutUnnamedFiles:
        return {{SysCall::Open, 3, EOPNOTSUPP}};
    case Scenario::SaveInPlace:
        return {{SysCall::Rename, 1, EBUSY}};
    default:
        return {};
    }
}

// A scenario's stage, run the way the record's callers see it: by error code.
class Stage : public vantor::test::ScenarioStage {
public:
    using ScenarioStage::ScenarioStage;

    // Runs the scenario's load or save, with the seam as it is; the error code, or 0.
    int run() { return errorCodeOf([&] { perform(); }); }

    // What another copy of the program loading now would see; nothing when it fails.
    std::optional<TUser> loadedByAnotherCopy() const {
        TUser user;
        if (errorCodeOf([&] { user.LoadFromFile(link()); }) != 0)
            return std::nullopt;
        return user;
    }
};

void planPathChoosingFaults(FaultInjector& faults, Scenario scenario) {
    for (const PlannedFault& fault : pathChoosingFaults(scenario))
        faults.failAt(fault.call, fault.nth, fault.osError);
}

std::vector<bool> closedDirectories;

// A directory, or the profile a save replaced, which it only locked.
int recordingClose(int fd) {
    struct stat status {};
    closedDirectories.push_back(::fstat(fd, &status) == 0 &&
                                (S_ISDIR(status.st_mode) || status.st_nlink == 0));
    return vantor::os::realSystemCalls().close(fd);
}

// What the scenario does when nothing else fails: how many calls of each kind it makes,
// and which of its closes are of directories, whose failure it may rightly ignore (it
// only ever read through them).
struct CleanRun {
    std::vector<int> counts;
    std::vector<bool> closeIsOfDirectory;
};

CleanRun cleanRunOf(Scenario scenario) {
    Stage stage(scenario);
    vantor::os::SystemCalls recording = vantor::os::realSystemCalls();
    recording.close = recordingClose;
    const vantor::os::ScopedSystemCalls installed(recording);
    closedDirectories.clear();
    FaultInjector counting;
    planPathChoosingFaults(counting, scenario);
    if (stage.run() != 0)
        return {};
    CleanRun run;
    for (const SysCall call : vantor::test::allSysCalls)
        run.counts.push_back(counting.calls(call));
    run.closeIsOfDirectory = closedDirectories;
    return run;
}

// Calls `visit(call, nth, absorbable)` for every call the scenario makes when nothing
// else fails, except those whose failure chooses the scenario's path. `absorbable`: the
// code may rightly shrug off a failure of that call, as it does for the removal of a
// temporary name (the stale one, or after the first error) and for the close of a
// directory.
template <typename Visit> bool forEachCallPosition(Scenario scenario, Visit visit) {
    const CleanRun clean = cleanRunOf(scenario);
    const auto planned = pathChoosingFaults(scenario);
    for (std::size_t kind = 0; kind < clean.counts.size(); ++kind) {
        const SysCall call = vantor::test::allSysCalls[kind];
        for (int nth = 1; nth <= clean.counts[kind]; ++nth) {
            const bool choosesPath =
                std::any_of(planned.begin(), planned.end(), [&](const PlannedFault& fault) {
                    return fault.call == call && fault.nth == nth;
                });
            const bool absorbable =
                call == SysCall::Unlink ||
                (call == SysCall::Close && clean.closeIsOfDirectory[std::size_t(nth - 1)]);
            if (!choosesPath)
                visit(call, nth, absorbable);
        }
    }
    return !clean.counts.empty();
}

void addCallPositionRows(std::initializer_list<Scenario> scenarios) {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<SysCall>("call");
    QTest::addColumn<int>("nth");
    for (const Scenario scenario : scenarios) {
        const bool ran = forEachCallPosition(scenario, [&](SysCall call, int nth, bool) {
            QTest::addRow("%s: %s %d", nameOf(scenario), vantor::test::sysCallName(call), nth)
                << scenario << call << nth;
        });
        QVERIFY2(ran, nameOf(scenario));
    }
}

// How a profile too large to hold in memory comes about.
enum class Oversize { ClaimedSize, GrowsWhileRead, SparseFile, DataLimit };

int statClaimingHugeSize(int dirFd, const char* path, struct stat* status, int flags) {
    const int result = vantor::os::realSystemCalls().fstatat(dirFd, path, status, flags);
    status->st_size = off_t(1) << 60;
    return result;
}

// A file that never ends, as one another process keeps appending to.
ssize_t readWithoutEnd(int, void* buffer, std::size_t count) {
    std::memset(buffer, 'n', count);
    return ssize_t(count);
}

// The figure after `key` in /proc/self/status, in bytes.
rlim_t statusFigure(const std::string& key) {
    const std::string status = vantor::test::fileBytes("/proc/self/status").value_or("");
    const std::size_t at = status.find(key + ":");
    return at == std::string::npos ? 0 : rlim_t(std::stoul(status.substr(at + key.size() + 1))) << 10;
}

// Leaves the process `headroom` bytes more of the resource than it uses now.
bool limit(int resource, const std::string& usage, rlim_t headroom) {
    const rlim_t used = statusFigure(usage);
    const rlimit bound{used + headroom, used + headroom};
    return used > 0 && ::setrlimit(resource, &bound) == 0;
}

// The limits each case runs under: little address space, except where a mebibyte-sized
// file must seem to fit although it may not; a data limit, which only the allocation
// itself can find out about.
bool limitMemory(Oversize oversize) {
    constexpr rlim_t mebibyte = 1 << 20;
    switch (oversize) {
    case Oversize::ClaimedSize:
    case Oversize::GrowsWhileRead:
        return limit(RLIMIT_AS, "VmSize", 256 * mebibyte);
    case Oversize::SparseFile:
        return limit(RLIMIT_AS, "VmSize", 1536 * mebibyte);
    case Oversize::DataLimit:
        return limit(RLIMIT_DATA, "VmData", 16 * mebibyte);
    }
    return false;
}

// The steps that make a save survive a crash, in the order the calls were made.
std::vector<std::string> durabilitySteps;

void recordStep(const char* step) {
    if (durabilitySteps.empty() || durabilitySteps.back() != step)
        durabilitySteps.push_back(step); // a write in several calls is one step
}

ssize_t recordingWrite(int fd, const void* buffer, std::size_t count) {
    recordStep("write");
    return vantor::os::realSystemCalls().write(fd, buffer, count);
}

int recordingSync(int fd) {
    struct stat status {};
    recordStep(::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) ? "flush directory" : "flush file");
    return vantor::os::realSystemCalls().fsync(fd);
}

int recordingRename(int fromDir, const char* from, int toDir, const char* to) {
    recordStep("rename");
    return vantor::os::realSystemCalls().renameat(fromDir, from, toDir, to);
}

int recordingTruncate(int fd, off_t length) {
    recordStep("truncate");
    return vantor::os::realSystemCalls().ftruncate(fd, length);
}

} // namespace

Q_DECLARE_METATYPE(Oversize)
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(SysCall)
Q_DECLARE_METATYPE(Repeat)

class ProfileFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eioEnospcOrEintrAtAnyCallLeavesProfileIntact_data();
    void eioEnospcOrEintrAtAnyCallLeavesProfileIntact();
    void readersSeeOldOrNewProfileThroughoutSave_data();
    void readersSeeOldOrNewProfileThroughoutSave();
    void deathAtAnyCallLeavesOldOrNewProfile_data();
    void deathAtAnyCallLeavesOldOrNewProfile();
    void savesDespiteShortWrites();
    void loadsDespiteShortReads();
    void opensEveryDescriptorCloseOnExec();
    void loadOpensWithoutBlocking();
    void savesWithoutUnnamedFiles_data();
    void savesWithoutUnnamedFiles();
    void rewritesInPlaceWhenRenameRefused_data();
    void rewritesInPlaceWhenRenameRefused();
    void refusesProfileTooLargeToHold_data();
    void refusesProfileTooLargeToHold();
    void flushesBeforeAndAfterRename_data();
    void flushesBeforeAndAfterRename();
};

void ProfileFaultsTest::eioEnospcOrEintrAtAnyCallLeavesProfileIntact_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<SysCall>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("osError");
    QTest::addColumn<Repeat>("repeat");
    QTest::addColumn<bool>("absorbable");

    struct Failure {
        int osError;
        Repeat repeat;
        const char* name;
    };
    const Failure failures[] = {
        {EIO, Repeat::Once, "EIO once"},
        {EIO, Repeat::FromThenOn, "EIO from then on"},
        {ENOSPC, Repeat::Once, "ENOSPC once"},
        {EINTR, Repeat::Once, "EINTR once"},
    };
    for (const Scenario scenario : allScenarios) {
        const auto planned = pathChoosingFaults(scenario);
        const bool ran = forEachCallPosition(scenario, [&](SysCall call, int nth, bool absorbable) {
            // A call made again after EINTR would take the number of a planned fault.
            const bool movesPlannedFault =
                std::any_of(planned.begin(), planned.end(), [&](const PlannedFault& fault) {
                    return fault.call == call && nth < fault.nth;
                });
            for (const Failure& failure : failures)
                if (failure.osError != EINTR || !movesPlannedFault)
                    QTest::addRow("%s: %s %d, %s", nameOf(scenario),
                                  vantor::test::sysCallName(call), nth, failure.name)
                        << scenario << call << nth << failure.osError << failure.repeat
                        << absorbable;
        });
        QVERIFY2(ran, nameOf(scenario));
    }
}

void ProfileFaultsTest::eioEnospcOrEintrAtAnyCallLeavesProfileIntact() {
    QFETCH(Scenario, scenario);
    QFETCH(SysCall, call);
    QFETCH(int, nth);
    QFETCH(int, osError);
    QFETCH(Repeat, repeat);
    QFETCH(bool, absorbable);

    Stage stage(scenario);
    const int descriptorsBefore = vantor::test::openDescriptorCount();
    int code = 0;
    bool replaced = false;
    {
        FaultInjector faults;
        planPathChoosingFaults(faults, scenario);
        faults.failAt(call, nth, osError, repeat);
        code = stage.run();
        QVERIFY(faults.injected());
        replaced = faults.calls(SysCall::Rename) > 0 && call != SysCall::Rename &&
                   scenario != Scenario::SaveInPlace;
    }
    QCOMPARE(vantor::test::openDescriptorCount(), descriptorsBefore);

    if (osError == EINTR)
        QCOMPARE(code, 0);
    // A temporary name that could not be removed waits for the next save to remove it.
    Names left = stage.names();
    if (call == SysCall::Unlink)
        std::erase_if(left, isTemporaryName);

    if (code == 0) {
        QVERIFY2(absorbable || osError == EINTR, "a failure went unreported");
        if (isLoad(scenario))
            QCOMPARE(stage.loaded(), oldUser);
        else
            QCOMPARE(stage.profileBytes(), newBytes);
        QCOMPARE(left, stage.namesWithProfile());
        return;
    }

    const auto transfer = isLoad(scenario) ? vantor::Transfer::Reading : vantor::Transfer::Writing;
    QCOMPARE(code, vantor::ioErrorCode(osError, transfer, false));
    if (isLoad(scenario)) {
        QCOMPARE(stage.loaded(), newUser); // read whole before any field changes
        return;
    }
    if (scenario == Scenario::SaveNew && !replaced) {
        QCOMPARE(left, Names{});
        return;
    }
    QCOMPARE(left, stage.namesWithProfile());
    if (scenario == Scenario::SaveInPlace)
        return; // not atomic, as documented: the file may be partly rewritten
    // Only the flush of the directory comes after the rename, and readers see the new file.
    QCOMPARE(stage.profileBytes(), replaced ? newBytes : oldBytes);
    QCOMPARE(stage.profileMode(), stage.expectedMode());
}

void ProfileFaultsTest::readersSeeOldOrNewProfileThroughoutSave_data() {
    addCallPositionRows({Scenario::SaveOverExisting, Scenario::SaveWithoutUnnamedFiles});
}

void ProfileFaultsTest::readersSeeOldOrNewProfileThroughoutSave() {
    QFETCH(Scenario, scenario);
    QFETCH(SysCall, call);
    QFETCH(int, nth);

    Stage stage(scenario);
    std::optional<TUser> seen;
    {
        FaultInjector faults;
        planPathChoosingFaults(faults, scenario);
        faults.runBefore(call, nth, [&] { seen = stage.loadedByAnotherCopy(); });
        QCOMPARE(stage.run(), 0);
    }
    QVERIFY2(seen, "the profile could not be loaded during the save");
    if (*seen != newUser)
        QCOMPARE(*seen, oldUser);
}

void ProfileFaultsTest::deathAtAnyCallLeavesOldOrNewProfile_data() {
    addCallPositionRows(
        {Scenario::SaveOverExisting, Scenario::SaveNew, Scenario::SaveWithoutUnnamedFiles});
}

void ProfileFaultsTest::deathAtAnyCallLeavesOldOrNewProfile() {
    QFETCH(Scenario, scenario);
    QFETCH(SysCall, call);
    QFETCH(int, nth);

    Stage stage(scenario);
    const int result = vantor::test::runInChild(vantor::test::Identity::Current, [&] {
        FaultInjector faults;
        planPathChoosingFaults(faults, scenario);
        faults.runBefore(call, nth, [] { ::_exit(0); });
        return stage.run();
    });
    QCOMPARE(result, vantor::test::childDied);
    const std::optional<std::string> left = stage.profileBytes();
    if (scenario == Scenario::SaveNew)
        QVERIFY(!left || *left == newBytes);
    else
        QVERIFY(left == oldBytes || left == newBytes);

    // The next save clears up whatever the dead one left behind.
    QCOMPARE(stage.run(), 0);
    QCOMPARE(stage.profileBytes(), newBytes);
    QCOMPARE(stage.names(), stage.namesWithProfile());
}

void ProfileFaultsTest::savesDespiteShortWrites() {
    Stage stage(Scenario::SaveOverExisting);
    vantor::os::SystemCalls trickling = vantor::os::realSystemCalls();
    trickling.write = [](int fd, const void* buffer, std::size_t count) {
        return vantor::os::realSystemCalls().write(fd, buffer, std::min<std::size_t>(count, 1));
    };
    const vantor::os::ScopedSystemCalls installed(trickling);
    QCOMPARE(stage.run(), 0);
    QCOMPARE(stage.profileBytes(), newBytes);
}

void ProfileFaultsTest::loadsDespiteShortReads() {
    Stage stage(Scenario::Load);
    vantor::os::SystemCalls trickling = vantor::os::realSystemCalls();
    trickling.read = [](int fd, void* buffer, std::size_t count) {
        return vantor::os::realSystemCalls().read(fd, buffer, std::min<std::size_t>(count, 1));
    };
    const vantor::os::ScopedSystemCalls installed(trickling);
    QCOMPARE(stage.run(), 0);
    QCOMPARE(stage.loaded(), oldUser);
}

namespace {

std::vector<int> openFlagsSeen;

int recordingOpen(int dirFd, const char* path, int flags, mode_t mode) {
    openFlagsSeen.push_back(flags);
    return vantor::os::realSystemCalls().openat(dirFd, path, flags, mode);
}

std::vector<int> openFlagsOf(Scenario scenario) {
    Stage stage(scenario);
    openFlagsSeen.clear();
    vantor::os::SystemCalls recording = vantor::os::realSystemCalls();
    recording.openat = recordingOpen;
    const vantor::os::ScopedSystemCalls installed(recording);
    if (stage.run() != 0)
        return {};
    return openFlagsSeen;
}

} // namespace

void ProfileFaultsTest::opensEveryDescriptorCloseOnExec() {
    for (const Scenario scenario : {Scenario::Load, Scenario::SaveThroughLink}) {
        const std::vector<int> flags = openFlagsOf(scenario);
        QVERIFY(!flags.empty());
        for (const int flag : flags)
            QVERIFY2(flag & O_CLOEXEC, nameOf(scenario));
    }
}

void ProfileFaultsTest::loadOpensWithoutBlocking() {
    const std::vector<int> flags = openFlagsOf(Scenario::Load);
    QCOMPARE(flags.size(), std::size_t(1));
    QVERIFY(flags.front() & O_NONBLOCK);
}

void ProfileFaultsTest::savesWithoutUnnamedFiles_data() {
    QTest::addColumn<SysCall>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("osError");

    QTest::newRow("file system without unnamed files") << SysCall::Open << 3 << EOPNOTSUPP;
    QTest::newRow("kernel older than unnamed files") << SysCall::Open << 3 << EISDIR;
    QTest::newRow("no /proc to name the unnamed file by") << SysCall::Link << 1 << ENOENT;
}

void ProfileFaultsTest::savesWithoutUnnamedFiles() {
    QFETCH(SysCall, call);
    QFETCH(int, nth);
    QFETCH(int, osError);

    Stage stage(Scenario::SaveOverExisting);
    FaultInjector faults;
    faults.failAt(call, nth, osError);
    QCOMPARE(stage.run(), 0);
    QVERIFY(faults.injected());
    QCOMPARE(stage.profileBytes(), newBytes);
    QCOMPARE(stage.profileMode(), 0640u);
    QCOMPARE(stage.names(), stage.namesWithProfile());
}

void ProfileFaultsTest::rewritesInPlaceWhenRenameRefused_data() {
    QTest::addColumn<int>("osError");
    QTest::newRow("file bind-mounted into place") << EBUSY;
    QTest::newRow("sticky directory, someone else's file") << EPERM;
}

void ProfileFaultsTest::rewritesInPlaceWhenRenameRefused() {
    QFETCH(int, osError);

    Stage stage(Scenario::SaveOverExisting);
    FaultInjector faults;
    faults.failAt(SysCall::Rename, 1, osError);
    QCOMPARE(stage.run(), 0);
    QCOMPARE(faults.calls(SysCall::Truncate), 1);
    QCOMPARE(stage.profileBytes(), newBytes);
    QCOMPARE(stage.names(), stage.namesWithProfile());
}

void ProfileFaultsTest::refusesProfileTooLargeToHold_data() {
    QTest::addColumn<Oversize>("oversize");
    QTest::newRow("size beyond the memory left") << Oversize::ClaimedSize;
    QTest::newRow("file growing beyond it while read") << Oversize::GrowsWhileRead;
    QTest::newRow("gibibyte file that twice exceeds it") << Oversize::SparseFile;
    QTest::newRow("allocation refused by the data limit") << Oversize::DataLimit;
}

void ProfileFaultsTest::refusesProfileTooLargeToHold() {
    QFETCH(Oversize, oversize);
#if defined(__SANITIZE_ADDRESS__)
    if (oversize == Oversize::DataLimit)
        QSKIP("the address sanitizer ends the process on a refused allocation");
#endif

    Stage stage(Scenario::Load);
    if (oversize == Oversize::SparseFile)
        QVERIFY(::truncate(stage.link().c_str(), off_t(1) << 30) == 0);
    if (oversize == Oversize::DataLimit)
        QVERIFY(::truncate(stage.link().c_str(), off_t(64) << 20) == 0);
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    if (oversize == Oversize::ClaimedSize)
        calls.fstatat = statClaimingHugeSize;
    if (oversize == Oversize::GrowsWhileRead)
        calls.read = readWithoutEnd;
    const int result = vantor::test::runInChild(vantor::test::Identity::Current, [&] {
        if (!limitMemory(oversize))
            return -2;
        const vantor::os::ScopedSystemCalls installed(calls);
        try {
            const int code = stage.run();
            return stage.loaded() == newUser ? code : -1; // -1: a field changed
        } catch (const std::exception&) {
            return -3; // another error escaped the load
        }
    });
    QCOMPARE(result, vantor::ioCode::notEnoughMemory);
}

void ProfileFaultsTest::flushesBeforeAndAfterRename_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<std::vector<std::string>>("steps");

    const std::vector<std::string> replacing{"write", "flush file", "rename", "flush directory"};
    QTest::newRow("save over existing") << Scenario::SaveOverExisting << replacing;
    QTest::newRow("save new") << Scenario::SaveNew << replacing;
    QTest::newRow("save through link") << Scenario::SaveThroughLink << replacing;
    QTest::newRow("save without unnamed files") << Scenario::SaveWithoutUnnamedFiles << replacing;
    // The new file is made and flushed before the rename is refused.
    QTest::newRow("save in place")
        << Scenario::SaveInPlace
        << std::vector<std::string>{"write", "flush file", "write", "truncate", "flush file"};
}

void ProfileFaultsTest::flushesBeforeAndAfterRename() {
    QFETCH(Scenario, scenario);
    QFETCH(std::vector<std::string>, steps);

    Stage stage(scenario);
    vantor::os::SystemCalls recording = vantor::os::realSystemCalls();
    recording.write = recordingWrite;
    recording.fsync = recordingSync;
    recording.renameat = recordingRename;
    recording.ftruncate = recordingTruncate;
    const vantor::os::ScopedSystemCalls installed(recording);
    FaultInjector faults;
    planPathChoosingFaults(faults, scenario);
    durabilitySteps.clear();
    QCOMPARE(stage.run(), 0);
    QCOMPARE(durabilitySteps, steps);
}

QTEST_APPLESS_MAIN(ProfileFaultsTest)
#include "profileFaultsTest.moc"
