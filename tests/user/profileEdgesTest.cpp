// Saving at the edges: links as long and as many as Linux allows, a profile linked to a
// file in "/", mode bits beyond the permissions, a temporary name somebody took first, a
// lock refused the way some file systems refuse a held one, and a profile that another
// copy replaces while a save waits for its turn or rewrites it in place.

#include "faultInjection.h"
#include "ioErrors.h"
#include "recordTesting.h"
#include "systemCalls.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::errorCodeOf;
using vantor::test::FaultInjector;
using vantor::test::fileBytes;
using vantor::test::makeUser;
using vantor::test::Repeat;
using vantor::test::SysCall;
namespace ioCode = vantor::ioCode;

namespace {

const TUser example = makeUser("ann", "", {12, 3, 0, 1, 2, 7});
const std::string exampleBytes = "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n";
const std::string oldBytes = "old\r\nsecret\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string othersBytes = "other\r\n\r\n9\r\n9\r\n9\r\n9\r\n9\r\n9\r\n";

int save(const std::string& path) {
    return errorCodeOf([&] { example.SaveToFile(path); });
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Puts another copy's profile in place of the one at `path`, as its save would.
bool replaceAsAnotherCopy(const std::string& path) {
    const std::string next = path + ".another-copy";
    return vantor::test::writeFileBytes(next, othersBytes, 0644) &&
           ::rename(next.c_str(), path.c_str()) == 0;
}

// A file system without unnamed files, on which the first name a save draws for its
// temporary file has been taken.
int clashingOpen(int dirFd, const char* path, int flags, mode_t mode) {
    static bool clashed = false;
    if ((flags & O_EXCL) && !clashed) {
        clashed = true;
        errno = EEXIST;
        return -1;
    }
    return vantor::test::openWithoutUnnamedFiles(dirFd, path, flags, mode);
}

} // namespace

class ProfileEdgesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void followsLinksAsLinuxDoes_data();
    void followsLinksAsLinuxDoes();
    void savesThroughLinkToFileInRoot();
    void keepsModeBitsBeyondPermissions_data();
    void keepsModeBitsBeyondPermissions();
    void triesAnotherTemporaryNameAfterClash_data();
    void triesAnotherTemporaryNameAfterClash();
    void waitsWhenLockIsRefusedWithEacces();
    void rewritesInPlaceTheProfileThatStandsWhenTurnComes();
    void reportsProfileReplacedDuringRewriteInPlace();

private:
    std::string path(const std::string& name = "Users.txt") const {
        return dir_->path().toStdString() + "/" + name;
    }

    std::optional<QTemporaryDir> dir_;
};

void ProfileEdgesTest::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
}

void ProfileEdgesTest::followsLinksAsLinuxDoes_data() {
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("destinationLength"); // of the last link's destination, at least
    QTest::addColumn<int>("code");

    QTest::newRow("one link") << 1 << 0 << 0;
    QTest::newRow("a destination of 256 bytes") << 1 << 256 << 0;
    QTest::newRow("a destination of 300 bytes") << 1 << 300 << 0;
    QTest::newRow("a destination of 4000 bytes") << 1 << 4000 << 0;
    QTest::newRow("40 links, as many as Linux follows") << 40 << 0 << 0;
    QTest::newRow("41 links, one more than Linux follows") << 41 << 0 << ioCode::pathNotFound;
}

void ProfileEdgesTest::followsLinksAsLinuxDoes() {
    QFETCH(int, links);
    QFETCH(int, destinationLength);
    QFETCH(int, code);

    QVERIFY(vantor::test::writeFileBytes(path("real.txt"), oldBytes));
    // "./" repeated, then the name: a destination of the length wanted that names the file.
    std::string destination = "real.txt";
    while (int(destination.size()) < destinationLength)
        destination.insert(0, "./");
    QVERIFY(::symlink(destination.c_str(), path("link1").c_str()) == 0);
    for (int link = 2; link <= links; ++link)
        QVERIFY(::symlink(("link" + std::to_string(link - 1)).c_str(),
                          path("link" + std::to_string(link)).c_str()) == 0);
    const std::string profile = path("link" + std::to_string(links));
    // What the kernel itself makes of the chain.
    const int opened = ::open(profile.c_str(), O_RDONLY);
    QCOMPARE(opened >= 0, code == 0);
    if (opened >= 0)
        ::close(opened);

    QCOMPARE(save(profile), code);
    QCOMPARE(fileBytes(path("real.txt")), code == 0 ? exampleBytes : oldBytes);
    QVERIFY(S_ISLNK(modeOf(profile)));
}

void ProfileEdgesTest::savesThroughLinkToFileInRoot() {
    if (::access("/", W_OK) != 0)
        QSKIP("needs to write to /, as root may");
    const std::string inRoot = "/vantor-test-" + std::to_string(::getpid()) + ".txt";
    QVERIFY(vantor::test::writeFileBytes(inRoot, oldBytes));
    QVERIFY(::symlink(inRoot.c_str(), path().c_str()) == 0);
    const int code = save(path());
    const auto saved = fileBytes(inRoot);
    ::unlink(inRoot.c_str());
    QCOMPARE(code, 0);
    QCOMPARE(saved, exampleBytes);
}

void ProfileEdgesTest::keepsModeBitsBeyondPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("set-group-ID") << 02660;
    QTest::newRow("set-user-ID") << 04640;
    QTest::newRow("sticky") << 01644;
    QTest::newRow("all three") << 07660;
}

void ProfileEdgesTest::keepsModeBitsBeyondPermissions() {
    QFETCH(int, mode);
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, mode_t(mode)));
    QCOMPARE(int(modeOf(path()) & 07777), mode);
    QCOMPARE(save(path()), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    QCOMPARE(int(modeOf(path()) & 07777), mode);
}

void ProfileEdgesTest::triesAnotherTemporaryNameAfterClash_data() {
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("naming the unnamed file") << true;
    QTest::newRow("creating a named file") << false;
}

void ProfileEdgesTest::triesAnotherTemporaryNameAfterClash() {
    QFETCH(bool, unnamedFiles);
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    vantor::os::SystemCalls calls = vantor::os::realSystemCalls();
    if (!unnamedFiles)
        calls.openat = clashingOpen;
    const vantor::os::ScopedSystemCalls installed(calls);
    FaultInjector faults;
    if (unnamedFiles)
        faults.failAt(SysCall::Link, 1, EEXIST);
    QCOMPARE(save(path()), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    QCOMPARE(vantor::test::directoryEntries(dir_->path().toStdString()),
             std::vector<std::string>{"Users.txt"});
}

void ProfileEdgesTest::waitsWhenLockIsRefusedWithEacces() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    FaultInjector faults;
    faults.failAt(SysCall::Lock, 1, EACCES);
    QCOMPARE(save(path()), 0);
    QVERIFY(faults.calls(SysCall::Lock) > 1); // it asked again
    QCOMPARE(fileBytes(path()), exampleBytes);
}

// A target that cannot be renamed over (a file bind-mounted into place) is rewritten in
// place; another copy replaces the profile while this save waits for its turn.
void ProfileEdgesTest::rewritesInPlaceTheProfileThatStandsWhenTurnComes() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    FaultInjector faults;
    faults.failAt(SysCall::Rename, 1, EBUSY, Repeat::FromThenOn);
    bool replaced = false;
    faults.runBefore(SysCall::Lock, 1, [&] { replaced = replaceAsAnotherCopy(path()); });
    QCOMPARE(save(path()), 0);
    QVERIFY(replaced);
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileEdgesTest::reportsProfileReplacedDuringRewriteInPlace() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    FaultInjector faults;
    faults.failAt(SysCall::Rename, 1, EBUSY, Repeat::FromThenOn);
    bool replaced = false;
    faults.runBefore(SysCall::Truncate, 1, [&] { replaced = replaceAsAnotherCopy(path()); });
    QCOMPARE(save(path()), ioCode::sharingViolation);
    QVERIFY(replaced);
    QCOMPARE(fileBytes(path()), othersBytes);
}

QTEST_APPLESS_MAIN(ProfileEdgesTest)
#include "profileEdgesTest.moc"
