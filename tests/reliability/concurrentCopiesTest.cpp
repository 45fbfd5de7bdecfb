// Two running copies of the program saving over and over while a third loads over and
// over: every load sees one whole profile, never a mixture, a part or an error. And a copy
// that saves while another saves back to back gets its turn at the save lock.

#include "childProcess.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/file.h>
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

std::string savingCopy(const std::string& path, const TUser (&users)[2]) {
    ChildProcess::signalParent();
    for (int i = 0; i < savesPerCopy; ++i) {
        const int code = vantor::test::errorCodeOf([&] { users[i % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(i + 1, code);
        std::this_thread::sleep_for(pauseBetweenSaves);
    }
    return {};
}

// A copy that saves back to back, each save holding the lock only until the other copy
// has tried once more to take it: the pipe carries a byte for each failed attempt.
int failedAttempts[2] = {-1, -1};
bool otherCopyStoppedTrying = false;
bool holdingSignalled = false;
// Longer than the other copy's pause between two attempts at the lock.
constexpr int attemptWaitMs = 300;

int syncUntilOtherCopyTries(int fd) {
    const int result = vantor::os::realSystemCalls().fsync(fd);
    if (!std::exchange(holdingSignalled, true))
        ChildProcess::signalParent();
    pollfd attempt{failedAttempts[0], POLLIN, 0};
    char byte;
    otherCopyStoppedTrying =
        ::poll(&attempt, 1, attemptWaitMs) != 1 || ::read(failedAttempts[0], &byte, 1) != 1;
    return result;
}

int lockTellingOfFailure(int fd, int operation) {
    const int result = vantor::os::realSystemCalls().flock(fd, operation);
    if (result != 0 && errno == EWOULDBLOCK) {
        const char byte = '.';
        (void)!::write(failedAttempts[1], &byte, 1);
        errno = EWOULDBLOCK;
    }
    return result;
}

std::string savingUntilOtherCopyStops(const std::string& path, const TUser (&users)[2]) {
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    calls.fsync = syncUntilOtherCopyTries;
    const vantor::os::ScopedSystemCalls installed(calls);
    for (int i = 0; !otherCopyStoppedTrying; ++i) {
        const int code = vantor::test::errorCodeOf([&] { users[i % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(i + 1, code);
    }
    return {};
}

std::string savingOnce(const std::string& path, const TUser& user) {
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    calls.flock = lockTellingOfFailure;
    const vantor::os::ScopedSystemCalls installed(calls);
    const int code = vantor::test::errorCodeOf([&] { user.SaveToFile(path); });
    return code != 0 ? failedSave(1, code) : std::string();
}

bool stopRequested(int stop) {
    pollfd request{stop, POLLIN, 0};
    return ::poll(&request, 1, 0) != 0; // the write end closed: the savers are done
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

} // namespace

class ConcurrentCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLoadSeesOneWholeProfile();
    void copyGetsTurnBetweenAnotherCopysSaves();
};

void ConcurrentCopiesTest::everyLoadSeesOneWholeProfile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string top = dir.path().toStdString();
    const std::string path = top + "/Users.txt";
    initialUser.SaveToFile(path);

    int stop[2];
    QVERIFY(::pipe(stop) == 0);
    ChildProcess loader([&] {
        ::close(stop[1]);
        return loadingCopy(path, stop[0]);
    });
    ::close(stop[0]);
    QVERIFY(loader.waitForSignal());
    ChildProcess first([&] { return savingCopy(path, firstCopysUsers); });
    ChildProcess second([&] { return savingCopy(path, secondCopysUsers); });
    const std::string firstReport = first.join();
    const std::string secondReport = second.join();
    ::close(stop[1]);
    const std::string loaderReport = loader.join();

    QCOMPARE(firstReport, std::string());
    QCOMPARE(secondReport, std::string());
    QVERIFY2(loaderReport.starts_with(allLoadsWhole), loaderReport.c_str());
    qInfo("%s", loaderReport.c_str());
    TUser last;
    last.LoadFromFile(path);
    QVERIFY(last == firstCopysUsers[1] || last == secondCopysUsers[1]);
    QCOMPARE(vantor::test::directoryEntries(top), std::vector<std::string>{"Users.txt"});
}

void ConcurrentCopiesTest::copyGetsTurnBetweenAnotherCopysSaves() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    initialUser.SaveToFile(path);
    QVERIFY(::pipe(failedAttempts) == 0);

    ChildProcess saving([&] { return savingUntilOtherCopyStops(path, firstCopysUsers); });
    QVERIFY(saving.waitForSignal()); // it holds the lock now
    ChildProcess other([&] { return savingOnce(path, secondCopysUsers[0]); });
    const std::string otherReport = other.join();
    const std::string savingReport = saving.join();
    ::close(failedAttempts[0]);
    ::close(failedAttempts[1]);

    QCOMPARE(savingReport, std::string());
    // No save holds the lock for more than one of the other copy's attempts, and the lock
    // is free between two saves: the other copy's save should find it free in time.
    QEXPECT_FAIL("",
                 "lockDirectory (user/profileStore.cpp) tries the lock every 20 ms without "
                 "waiting on it, and a copy saving back to back takes it again within "
                 "microseconds of letting it go: the other copy never finds it free and gives "
                 "up with 32 after about a second",
                 Continue);
    QCOMPARE(otherReport, std::string());
}

QTEST_APPLESS_MAIN(ConcurrentCopiesTest)
#include "concurrentCopiesTest.moc"
