// Two running copies of the program saving over and over while a third loads over and
// over: every load sees one whole profile, never a mixture, a part or an error. And a copy
// that saves while another saves back to back, or while another's save waits on a slow
// disk, gets its turn.

#include "childProcess.h"
#include "faultInjection.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using vantor::TUser;
using vantor::test::ChildProcess;
using vantor::test::makeUser;

namespace {

constexpr int savesPerCopy = 200;

// Each saving copy alternates between two profiles of its own; the long ones take long
// enough to write that a reader could meet one half-written.
const TUser initialUser = makeUser("initial", "", {1, 1, 1, 1, 1, 1});
const TUser firstCopysUsers[] = {
    makeUser("first", "a", {10, 11, 12, 13, 14, 15}),
    makeUser(std::string(256 << 10, 'f'), "b", {-10, -11, -12, -13, -14, -15}),
};
const TUser secondCopysUsers[] = {
    makeUser(std::string(128 << 10, 's'), "c", {20, 21, 22, 23, 24, 25}),
    makeUser("second", "d", {-20, -21, -22, -23, -24, -25}),
};

enum class Writer { None, First, Second, Nobody };

// Which copy wrote the profile: None for the initial one, Nobody for no whole profile.
Writer writerOf(const TUser& user) {
    if (user == initialUser)
        return Writer::None;
    for (const TUser& candidate : firstCopysUsers)
        if (user == candidate)
            return Writer::First;
    for (const TUser& candidate : secondCopysUsers)
        if (user == candidate)
            return Writer::Second;
    return Writer::Nobody;
}

// A pause between saves, as a user's clicks leave one, in which the other copy can take
// its turn at the directory's lock.
constexpr auto pauseBetweenSaves = std::chrono::milliseconds(2);

std::string failedSave(int save, int code) {
    return "save " + std::to_string(save) + " failed with " + std::to_string(code);
}

// Saves `savesPerCopy` times, alternating between the two users, with `pause` between the
// saves; `namedTemporaries` as on a file system without unnamed files, where each new
// file waits under its temporary name all the while it is written.
std::string savingCopy(const std::string& path, const TUser (&users)[2],
                       std::chrono::milliseconds pause = pauseBetweenSaves,
                       bool namedTemporaries = false) {
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    if (namedTemporaries)
        calls.openat = vantor::test::openWithoutUnnamedFiles;
    const vantor::os::ScopedSystemCalls installed(calls);
    ChildProcess::signalParent();
    for (int i = 0; i < savesPerCopy; ++i) {
        const int code = vantor::test::errorCodeOf([&] { users[i % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(i + 1, code);
        std::this_thread::sleep_for(pause);
    }
    return {};
}

bool stopRequested(int stop) {
    pollfd request{stop, POLLIN, 0};
    return ::poll(&request, 1, 0) != 0; // the write end closed: the savers are done
}

// A copy that saves short profiles back to back, without a pause, until told to stop: it
// takes the lock again within microseconds of letting it go, and the other copy must still
// get its turn.
const TUser shortUsers[] = {firstCopysUsers[0], makeUser("first again", "a", {1, 2, 3, 4, 5, 6})};

// The saves of the copy that saves back to back, counted where the other copy can read
// them: shared by the processes the test forks.
std::atomic<int>* backToBackSaves = nullptr;

std::string savingUntilStopped(const std::string& path, const TUser (&users)[2], int stop) {
    int saves = 0;
    for (; !stopRequested(stop) && saves < 100000; ++saves) {
        const int code = vantor::test::errorCodeOf([&] { users[saves % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(saves + 1, code);
        ++*backToBackSaves;
        if (saves == 0)
            ChildProcess::signalParent();
    }
    return std::to_string(saves);
}

// A disk that takes its time: the first flush of a file waits this long.
constexpr auto slowFlush = std::chrono::milliseconds(1200);
bool flushedSlowly = false;

int slowSync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && !std::exchange(flushedSlowly, true)) {
        ChildProcess::signalParent(); // it holds the lock now
        std::this_thread::sleep_for(slowFlush);
    }
    return vantor::os::realSystemCalls().fsync(fd);
}

std::string savingSlowly(const std::string& path, const TUser& user) {
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    calls.fsync = slowSync;
    const vantor::os::ScopedSystemCalls installed(calls);
    const int code = vantor::test::errorCodeOf([&] { user.SaveToFile(path); });
    return code != 0 ? failedSave(1, code) : std::string();
}

// One save, and how long it waited for its turn.
std::string savingOnce(const std::string& path, const TUser& user) {
    const auto start = std::chrono::steady_clock::now();
    const int code = vantor::test::errorCodeOf([&] { user.SaveToFile(path); });
    if (code != 0)
        return failedSave(1, code);
    const auto spent = std::chrono::steady_clock::now() - start;
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
}

// One save beside the copy that saves back to back: how long it took, and how many saves
// the other copy made meanwhile.
std::string savingOnceBeside(const std::string& path, const TUser& user) {
    const int before = *backToBackSaves;
    std::string spent = savingOnce(path, user);
    if (spent.starts_with("save"))
        return spent;
    return spent + " " + std::to_string(*backToBackSaves - before);
}

// Another account, which may read the profile: it locks for reading every file that stands
// under the profile's name, as soon as it stands there, until `stop` closes.
std::string readLockingEveryProfile(const std::string& path, uid_t uid, gid_t gid, int stop) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return "could not become the other account";
    int held = -1;
    ino_t heldInode = 0;
    int locks = 0;
    while (!stopRequested(stop)) {
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || named.st_ino == heldInode)
            continue;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        struct stat locked {};
        if (file >= 0 && ::fcntl(file, F_OFD_SETLK, &whole) == 0 && ::fstat(file, &locked) == 0) {
            ::close(held);
            held = file;
            heldInode = locked.st_ino;
            if (++locks == 1)
                ChildProcess::signalParent();
        } else if (file >= 0) {
            ::close(file);
        }
    }
    return "read-locked " + std::to_string(locks) + " profiles";
}

// The initial profile in `folder`, both readable by anyone; its path, or an empty one.
std::string readableProfileIn(const std::string& folder) {
    const std::string path = folder + "/Users.txt";
    initialUser.SaveToFile(path);
    return ::chmod(folder.c_str(), 0755) == 0 && ::chmod(path.c_str(), 0644) == 0 ? path : "";
}

// A folder of the test's with a profile anyone may read, and another account, made for
// the test, that read-locks every profile standing there from construction until
// stopLocking().
class ReadLockedProfile {
public:
    ReadLockedProfile() {
        if (!other_.made() || !folder_.isValid())
            return;
        path_ = readableProfileIn(folder_.path().toStdString());
        if (path_.empty() || ::pipe(stop_) != 0)
            return;
        locker_.emplace([this] {
            ::close(stop_[1]);
            return readLockingEveryProfile(path_, other_.uid(), other_.gid(), stop_[0]);
        });
        ::close(stop_[0]);
        locking_ = locker_->waitForSignal();
    }
    ~ReadLockedProfile() { stopLocking(); }
    ReadLockedProfile(const ReadLockedProfile&) = delete;
    ReadLockedProfile& operator=(const ReadLockedProfile&) = delete;

    const vantor::test::ThrowawayAccount& otherAccount() const { return other_; }
    bool locking() const { return locking_; }
    const std::string& path() const { return path_; }
    std::string folder() const { return folder_.path().toStdString(); }

    // The locker's report: how many profiles it locked.
    std::string stopLocking() {
        if (!locker_)
            return {};
        ::close(stop_[1]);
        std::string report = locker_->join();
        locker_.reset();
        return report;
    }

private:
    const vantor::test::ThrowawayAccount other_;
    QTemporaryDir folder_;
    std::string path_;
    int stop_[2] = {-1, -1};
    std::optional<ChildProcess> locker_;
    bool locking_ = false;
};

bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(vantor::test::nobodyGid()) == 0 &&
           ::setuid(vantor::test::nobodyUid()) == 0;
}

// How many saves are rewriting the profile at this moment, from their first write to their
// flush: shared by the processes the test forks.
std::atomic<int>* rewritesUnderWay = nullptr;

// As savingCopy, as `nobody`, each save telling whether it began to rewrite the profile
// while another was still at it.
std::string rewritingCopy(const std::string& path, const TUser (&users)[2]) {
    if (!becomeNobody())
        return "could not become nobody";
    for (int i = 0; i < savesPerCopy; ++i) {
        bool overlapped = false;
        vantor::test::FaultInjector watch;
        watch.runBefore(vantor::test::SysCall::Write, 1,
                        [&] { overlapped = rewritesUnderWay->fetch_add(1) != 0; });
        watch.runBefore(vantor::test::SysCall::Sync, 1, [] { rewritesUnderWay->fetch_sub(1); });
        const int code = vantor::test::errorCodeOf([&] { users[i % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(i + 1, code);
        if (overlapped)
            return "save " + std::to_string(i + 1) + " rewrote the profile while another did";
    }
    return {};
}



constexpr std::string_view allLoadsWhole = "every load whole: ";

// Loads until the parent closes `stop`; reports the first load that went wrong, or how
// often the loads saw the profile pass from one saving copy to the other.
std::string loadingCopy(const std::string& path, int stop) {
    ChildProcess::signalParent();
    Writer previous = Writer::None;
    int handovers = 0;
    for (int loads = 1;; ++loads) {
        const bool last = stopRequested(stop);
        TUser user;
        const int code = vantor::test::errorCodeOf([&] { user.LoadFromFile(path); });
        if (code != 0)
            return "load " + std::to_string(loads) + " failed with " + std::to_string(code);
        const Writer writer = writerOf(user);
        if (writer == Writer::Nobody)
            return "load " + std::to_string(loads) + " saw a mixture: name of " +
                   std::to_string(user.Name.size()) + " bytes, " + vantor::toString(user);
        handovers += previous != Writer::None && writer != previous;
        previous = writer;
        if (last)
            return std::string(allLoadsWhole) + std::to_string(loads) + " loads, " +
                   std::to_string(handovers) + " handovers between the saving copies";
    }
}

// What the two saving copies and the loading one report of a round in which the saving
// copies each save their users while the loading one loads until both are done.
struct SavingRound {
    std::string first, second, loader;
};

SavingRound saveWhileLoading(const std::string& path, std::chrono::milliseconds pause,
                             bool namedTemporaries) {
    int stop[2];
    if (::pipe(stop) != 0)
        return {"", "", "no pipe to stop the loading copy"};
    ChildProcess loader([&] {
        ::close(stop[1]);
        return loadingCopy(path, stop[0]);
    });
    ::close(stop[0]);
    if (!loader.waitForSignal())
        return {"", "", "the loading copy did not start"};
    ChildProcess first([&] { return savingCopy(path, firstCopysUsers, pause, namedTemporaries); });
    ChildProcess second([&] { return savingCopy(path, secondCopysUsers, pause, namedTemporaries); });
    SavingRound round;
    round.first = first.join();
    round.second = second.join();
    ::close(stop[1]);
    round.loader = loader.join();
    return round;
}

} // namespace

class ConcurrentCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyLoadSeesOneWholeProfile();
    void turnsHoldWhileAnotherAccountReadLocks();
    void inPlaceSavesNeverInterleaveWhileAnotherAccountReadLocks();
    void copyGetsTurnBetweenAnotherCopysSaves();
    void waitsForSlowSaveOfAnotherCopy();
};

void ConcurrentCopiesTest::initTestCase() {
    void* shared = ::mmap(nullptr, 2 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    QVERIFY(shared != MAP_FAILED);
    backToBackSaves = new (shared) std::atomic<int>(0);
    rewritesUnderWay = new (static_cast<std::atomic<int>*>(shared) + 1) std::atomic<int>(0);
}

void ConcurrentCopiesTest::everyLoadSeesOneWholeProfile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string top = dir.path().toStdString();
    const std::string path = top + "/Users.txt";
    initialUser.SaveToFile(path);

    const SavingRound round = saveWhileLoading(path, pauseBetweenSaves, false);

    QCOMPARE(round.first, std::string());
    QCOMPARE(round.second, std::string());
    QVERIFY2(round.loader.starts_with(allLoadsWhole), round.loader.c_str());
    qInfo("%s", round.loader.c_str());
    TUser last;
    last.LoadFromFile(path);
    QVERIFY(last == firstCopysUsers[1] || last == secondCopysUsers[1]);
    QCOMPARE(vantor::test::directoryEntries(top), std::vector<std::string>{"Users.txt"});
}

// Two copies saving over and over, one loading, while another account read-locks every
// profile they save: each save still waits for its turn, so none takes away the other's
// new file as one left by a crash.
void ConcurrentCopiesTest::turnsHoldWhileAnotherAccountReadLocks() {
    ReadLockedProfile profile;
    if (!profile.otherAccount().made())
        QSKIP(profile.otherAccount().why().c_str());
    QVERIFY(profile.locking());
    // Back to back, with named temporary files, so that one copy's new file often waits
    // under its temporary name while the other copy begins.
    const SavingRound round = saveWhileLoading(profile.path(), std::chrono::milliseconds{0}, true);
    const std::string lockerReport = profile.stopLocking();

    qInfo("%s; %s", lockerReport.c_str(), round.loader.c_str());
    QCOMPARE(round.first, std::string());
    QCOMPARE(round.second, std::string());
    QVERIFY2(round.loader.starts_with(allLoadsWhole), round.loader.c_str());
    QVERIFY2(lockerReport.starts_with("read-locked"), lockerReport.c_str());
    QCOMPARE(vantor::test::directoryEntries(profile.folder()), std::vector<std::string>{"Users.txt"});
}

// Two copies of an ordinary user rewriting their profile in place, in a folder they may
// not write to, while another account read-locks it: one rewrite at a time, so that the
// profile never ends up holding two copies' saves at once.
void ConcurrentCopiesTest::inPlaceSavesNeverInterleaveWhileAnotherAccountReadLocks() {
    ReadLockedProfile profile;
    if (!profile.otherAccount().made())
        QSKIP(profile.otherAccount().why().c_str());
    QVERIFY(profile.locking());
    const std::string& path = profile.path();
    QVERIFY(::chown(path.c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
    const ino_t inode = [&] {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_ino;
    }();

    ChildProcess first([&] { return rewritingCopy(path, firstCopysUsers); });
    ChildProcess second([&] { return rewritingCopy(path, secondCopysUsers); });
    const std::string firstReport = first.join();
    const std::string secondReport = second.join();
    const std::string lockerReport = profile.stopLocking();

    QCOMPARE(firstReport, std::string());
    QCOMPARE(secondReport, std::string());
    QVERIFY2(lockerReport.starts_with("read-locked"), lockerReport.c_str());
    struct stat status {};
    QVERIFY(::stat(path.c_str(), &status) == 0);
    QCOMPARE(status.st_ino, inode); // rewritten in place all along
    TUser last;
    last.LoadFromFile(path);
    QVERIFY(last == firstCopysUsers[1] || last == secondCopysUsers[1]);
}

void ConcurrentCopiesTest::copyGetsTurnBetweenAnotherCopysSaves() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    initialUser.SaveToFile(path);

    constexpr int rounds = 20;
    std::vector<std::string> waits;
    int mostSavesMeanwhile = 0;
    for (int round = 0; round < rounds; ++round) {
        int stop[2];
        QVERIFY(::pipe(stop) == 0);
        ChildProcess saving([&] {
            ::close(stop[1]);
            return savingUntilStopped(path, shortUsers, stop[0]);
        });
        ::close(stop[0]);
        QVERIFY(saving.waitForSignal()); // it saves back to back now
        ChildProcess other([&] { return savingOnceBeside(path, secondCopysUsers[0]); });
        const std::string otherReport = other.join();
        ::close(stop[1]);
        const std::string savingReport = saving.join();
        QVERIFY2(!savingReport.starts_with("save"), savingReport.c_str());
        QVERIFY2(!otherReport.starts_with("save"), otherReport.c_str());
        const std::size_t blank = otherReport.find(' ');
        waits.push_back(otherReport.substr(0, blank));
        mostSavesMeanwhile = std::max(mostSavesMeanwhile, std::stoi(otherReport.substr(blank + 1)));
    }
    std::sort(waits.begin(), waits.end(), [](const std::string& a, const std::string& b) {
        return std::stol(a) < std::stol(b);
    });
    qInfo("the other copy's save, beside one saving back to back, took %s us at the median and "
          "%s us at most over %d rounds",
          waits[waits.size() / 2].c_str(), waits.back().c_str(), rounds);
    qInfo("the copy saving back to back made at most %d saves meanwhile", mostSavesMeanwhile);
    // The waiting copy's turn comes after the save that holds it, or the one after that;
    // the bound leaves room for a slow machine's scheduling.
    QCOMPARE_LE(mostSavesMeanwhile, 20);
}

void ConcurrentCopiesTest::waitsForSlowSaveOfAnotherCopy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    initialUser.SaveToFile(path);

    ChildProcess slow([&] { return savingSlowly(path, firstCopysUsers[0]); });
    QVERIFY(slow.waitForSignal()); // it holds the lock, flushing
    ChildProcess other([&] { return savingOnce(path, secondCopysUsers[1]); });
    const std::string otherReport = other.join();
    QCOMPARE(slow.join(), std::string());
    QVERIFY2(!otherReport.starts_with("save"), otherReport.c_str());
    TUser last;
    last.LoadFromFile(path);
    QCOMPARE(last, secondCopysUsers[1]);
}

QTEST_APPLESS_MAIN(ConcurrentCopiesTest)
#include "concurrentCopiesTest.moc"
