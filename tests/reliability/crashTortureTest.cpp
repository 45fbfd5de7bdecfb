// Saves killed at random moments: whenever a copy of the program dies while saving, the
// profile is one of the two it was saving, whole, and the next save clears up after it.

#include "childProcess.h"
#include "faultInjection.h"
#include "profileFormat.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <thread>

using vantor::TUser;
using vantor::test::makeUser;
using Names = std::vector<std::string>;

namespace {

constexpr int killsPerRun = 300;
// Fixed, so that a failing run's kill moments can be drawn again.
constexpr unsigned randomSeed = 20240508;

const TUser shortUser = makeUser("ann", "", {12, 3, 0, 1, 2, 7});

// Long enough that writing it takes a while, so that kills land inside the write too, and
// longer than the short one, so that a file rewritten in place would keep the other's
// tail.
TUser longUser() {
    return makeUser(std::string(1 << 20, 'n'), "secret", {-1, 2147483647, -2147483647 - 1, 4, 5, 6});
}

enum class Temporaries { Unnamed, Named };

// How long the child takes to save both profiles once: the span the kills are spread over.
std::chrono::microseconds durationOfSavingBoth(const std::string& path, const TUser& other) {
    constexpr int rounds = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        other.SaveToFile(path);
        shortUser.SaveToFile(path);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::microseconds>(spent / rounds);
}

std::string describe(const std::optional<std::string>& bytes) {
    if (!bytes)
        return "no profile";
    return std::to_string(bytes->size()) + " bytes starting " +
           vantor::test::printable(bytes->substr(0, 40)).toStdString();
}

} // namespace

Q_DECLARE_METATYPE(Temporaries)

class CrashTortureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedSaveLeavesOneWholeProfile_data();
    void killedSaveLeavesOneWholeProfile();
};

void CrashTortureTest::killedSaveLeavesOneWholeProfile_data() {
    QTest::addColumn<Temporaries>("temporaries");
    QTest::newRow("unnamed temporary files") << Temporaries::Unnamed;
    QTest::newRow("named temporary files") << Temporaries::Named;
}

void CrashTortureTest::killedSaveLeavesOneWholeProfile() {
    QFETCH(Temporaries, temporaries);

    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    if (temporaries == Temporaries::Named)
        calls.openat = vantor::test::openWithoutUnnamedFiles; // a killed save can leave its file behind
    const vantor::os::ScopedSystemCalls installed(calls); // the children inherit it

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string top = dir.path().toStdString();
    const std::string path = top + "/Users.txt";
    const TUser other = longUser();
    const std::string shortBytes = vantor::formatProfile(shortUser);
    const std::string longBytes = vantor::formatProfile(other);

    const auto span = std::max(durationOfSavingBoth(path, other), std::chrono::microseconds(200));
    std::mt19937 random(randomSeed);
    std::uniform_int_distribution<long> delay(0, 2 * span.count());
    int sawLong = 0;
    int sawTemporary = 0;
    for (int kill = 1; kill <= killsPerRun; ++kill) {
        vantor::test::ChildProcess saver([&] {
            vantor::test::ChildProcess::signalParent();
            for (;;) {
                other.SaveToFile(path);
                shortUser.SaveToFile(path);
            }
            return std::string();
        });
        QVERIFY(saver.waitForSignal());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        saver.kill();

        const std::optional<std::string> left = vantor::test::fileBytes(path);
        if (left != shortBytes && left != longBytes)
            QFAIL(("kill " + std::to_string(kill) + " left " + describe(left)).c_str());
        Names names = vantor::test::directoryEntries(top);
        sawLong += left == longBytes;
        sawTemporary += std::erase_if(names, [](const std::string& name) {
            return name.starts_with(".Users.txt.vantor-");
        }) > 0;
        QCOMPARE(names, Names{"Users.txt"});

        QCOMPARE(vantor::test::errorCodeOf([&] { shortUser.SaveToFile(path); }), 0);
        QCOMPARE(vantor::test::directoryEntries(top), Names{"Users.txt"});
        QCOMPARE(vantor::test::fileBytes(path), shortBytes);
    }
    qInfo("%d kills, each within %lld us of the start of saving: %d left the long profile, %d "
          "the short one; %d left a temporary file",
          killsPerRun, static_cast<long long>(2 * span.count()), sawLong, killsPerRun - sawLong,
          sawTemporary);
}

QTEST_APPLESS_MAIN(CrashTortureTest)
#include "crashTortureTest.moc"
