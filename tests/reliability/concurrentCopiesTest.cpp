// Two running copies of the program saving over and over while a third loads over and
// over: every load sees one whole profile, never a mixture, a part or an error. And a copy
// that saves while another saves back to back, or while another's save waits on a slow
// disk, gets its turn.

#include "childProcess.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <algorithm>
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

bool stopRequested(int stop) {
    pollfd request{stop, POLLIN, 0};
    return ::poll(&request, 1, 0) != 0; // the write end closed: the savers are done
}

// A copy that saves short profiles back to back, without a pause, until told to stop: it
// takes the lock again within microseconds of letting it go, and the other copy must still
// get its turn.
const TUser shortUsers[] = {firstCopysUsers[0], makeUser("first again", "a", {1, 2, 3, 4, 5, 6})};

std::string savingUntilStopped(const std::string& path, const TUser (&users)[2], int stop) {
    int saves = 0;
    for (; !stopRequested(stop) && saves < 100000; ++saves) {
        const int code = vantor::test::errorCodeOf([&] { users[saves % 2].SaveToFile(path); });
        if (code != 0)
            return failedSave(saves + 1, code);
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
    void waitsForSlowSaveOfAnotherCopy();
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

    constexpr int rounds = 20;
    std::vector<std::string> waits;
    for (int round = 0; round < rounds; ++round) {
        int stop[2];
        QVERIFY(::pipe(stop) == 0);
        ChildProcess saving([&] {
            ::close(stop[1]);
            return savingUntilStopped(path, shortUsers, stop[0]);
        });
        ::close(stop[0]);
        QVERIFY(saving.waitForSignal()); // it saves back to back now
        ChildProcess other([&] { return savingOnce(path, secondCopysUsers[0]); });
        const std::string otherReport = other.join();
        ::close(stop[1]);
        const std::string savingReport = saving.join();
        QVERIFY2(!savingReport.starts_with("save"), savingReport.c_str());
        QVERIFY2(!otherReport.starts_with("save"), otherReport.c_str());
        waits.push_back(otherReport);
    }
    std::sort(waits.begin(), waits.end(), [](const std::string& a, const std::string& b) {
        return std::stol(a) < std::stol(b);
    });
    qInfo("the other copy's save, beside one saving back to back, took %s us at the median and "
          "%s us at most over %d rounds",
          waits[waits.size() / 2].c_str(), waits.back().c_str(), rounds);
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
