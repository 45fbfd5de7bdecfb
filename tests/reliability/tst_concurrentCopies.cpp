// Two running copies of the program saving over and over while a third loads over and
// over: every load sees one whole profile, never a mixture, a part or an error.

#include "childProcess.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <unistd.h>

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

bool isOneWholeProfile(const TUser& user) {
    if (user == initialUser)
        return true;
    for (const TUser& candidate : firstCopysUsers)
        if (user == candidate)
            return true;
    for (const TUser& candidate : secondCopysUsers)
        if (user == candidate)
            return true;
    return false;
}

std::string savingCopy(const std::string& path, const TUser (&users)[2]) {
    ChildProcess::signalParent();
    for (int i = 0; i < savesPerCopy; ++i) {
        const int code = vantor::test::errorCodeOf([&] { users[i % 2].SaveToFile(path); });
        if (code != 0)
            return "save " + std::to_string(i + 1) + " failed with " + std::to_string(code);
    }
    return {};
}

bool stopRequested(int stop) {
    pollfd request{stop, POLLIN, 0};
    return ::poll(&request, 1, 0) != 0; // the write end closed: the savers are done
}

constexpr std::string_view allLoadsWhole = "every load whole: ";

// Loads until the parent closes `stop`; reports the first load that went wrong, or how
// many loads met a profile the saving copies wrote.
std::string loadingCopy(const std::string& path, int stop) {
    ChildProcess::signalParent();
    int savedSeen = 0;
    for (int loads = 1;; ++loads) {
        const bool last = stopRequested(stop);
        TUser user;
        const int code = vantor::test::errorCodeOf([&] { user.LoadFromFile(path); });
        if (code != 0)
            return "load " + std::to_string(loads) + " failed with " + std::to_string(code);
        if (!isOneWholeProfile(user))
            return "load " + std::to_string(loads) + " saw a mixture: name of " +
                   std::to_string(user.Name.size()) + " bytes, " + vantor::toString(user);
        savedSeen += !(user == initialUser);
        if (last)
            return std::string(allLoadsWhole) + std::to_string(loads) + " loads, " +
                   std::to_string(savedSeen) + " of them of a saved profile";
    }
}

} // namespace

class ConcurrentCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLoadSeesOneWholeProfile();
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

QTEST_APPLESS_MAIN(ConcurrentCopiesTest)
#include "tst_concurrentCopies.moc"
