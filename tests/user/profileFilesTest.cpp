// Loading and saving real files: the main paths, the operating system's refusals, as root
// and as an ordinary user, symbolic links, permissions and the lock between copies.

#include "ioErrors.h"
#include "profileStore.h"
#include "faultInjection.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::errorCodeOf;
using vantor::test::fileBytes;
using vantor::test::Identity;
using vantor::test::makeSocket;
using vantor::test::makeUser;
using vantor::test::runInChild;
namespace ioCode = vantor::ioCode;

namespace {

// The tests share two profiles, kept both as records and as the exact bytes of their files:
// `example` is what gets saved, `oldUser` is what stood there before. They differ in all eight
// fields, so a save that wrote nothing or a load that skipped a field shows up in the comparison.
const TUser example = makeUser("ann", "", {12, 3, 0, 1, 2, 7});
// One field to a line, each line ended by CR LF. The empty second field still takes its line,
// which is why two line ends follow "ann". The whole comes to 26 bytes, against 31 in `oldBytes`.
const std::string exampleBytes = "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n";
const std::string oldBytes = "old\r\nsecret\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const TUser oldUser = makeUser("old", "secret", {1, 2, 3, 4, 5, 6});

// What stands where the profile is looked for.
enum class Obstacle {
    MissingFile,
    MissingDirectory,
    FileForDirectory,
    NameTooLong,
    LinkCycle,
    Directory,
    Fifo,
    Socket,
    LinkToDevice,
    ReadOnlyFile,
    NoWriteBits,
};

enum class Operation { Load, Save };

// What an ordinary user meets that root would not.
enum class Barrier {
    OthersPrivateProfile,
    OthersProfileInSharedDirectory,
    OwnReadOnlyProfile,
    OthersDirectory,
    ClosedDirectory,
};

// Uses lstat, not stat, so a symbolic link is reported as itself; the S_ISLNK checks in the link
// tests depend on that. The structure starts zeroed, and a failed call leaves inode 0 in the
// result.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        status.st_ino = 0;
    return status;
}

bool isRoot() {
    return ::geteuid() == 0;
}

// Turns the outcome of one load or save into a plain number, 0 for success, so that a forked child
// can hand it back as easily as the test itself. The record starts as `example`, so a save that
// works always leaves `exampleBytes` behind.
int run(Operation operation, const std::string& path) {
    return errorCodeOf([&] {
        TUser user = example;
        if (operation == Operation::Load)
            user.LoadFromFile(path);
        else
            user.SaveToFile(path);
    });
}

} // namespace

// Data columns carry these enums through Qt's meta-type system, which addColumn and QFETCH rely
// on. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Obstacle)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Barrier)

class ProfileFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these slots by name. It runs init before each test function and each of its
    // data rows, and pairs a slot ending in `_data` with the slot of the same name without the
    // ending, wherever the two are declared.
    void init();

    void savesExampleAndLoadsItBack();
    void readsBackRandomRecordsThroughFiles();
    void bareNameMeansCurrentDirectory();
    void loadsVeryLongNameWhole();
    void failedOpenChangesNothing();
    void failedLoadKeepsFieldsReadSoFar();

    void reportsWhyProfileCannotBeUsed_data();
    void reportsWhyProfileCannotBeUsed();
    void deletedCurrentDirectoryIsInvalidPath_data();
    void deletedCurrentDirectoryIsInvalidPath();
    void tooManyOpenFiles_data();
    void tooManyOpenFiles();

    void refusesOrdinaryUserWithoutPermission_data();
    void refusesOrdinaryUserWithoutPermission();
    void ordinaryUserSavesOwnProfile();
    void ordinaryUserCreatesPrivateProfile();
    void ordinaryUserRewritesInPlaceInReadOnlyDirectory();

    void replacementKeepsModeAndOwner();
    void replacementLeavesOpenReadersTheOldFile();
    void newProfileIsPrivateWhateverTheUmask_data();
    void newProfileIsPrivateWhateverTheUmask();

    void savesThroughRelativeLink();
    void savesThroughChainOfLinks();
    void danglingLinkCreatesItsTarget();
    void loadsThroughLink();

    void refusesWhileAnotherCopyHoldsTheLock();
    void waitsBrieflyForAnotherCopysSave();
    void readersCannotHoldSavesUp_data();
    void readersCannotHoldSavesUp();
    void loadsWhileAnotherCopyHoldsTheLock();
    void removesFileLeftByCrashedSave();
    void ordinaryUserSavesDespiteOthers_data();
    void followsLinksInSharedFoldersAsTheKernelWould_data();
    void followsLinksInSharedFoldersAsTheKernelWould();
    void ordinaryUserSavesDespiteOthers();

private:
    // Needs `dir_` to be filled, which init does. The name may contain slashes, as in
    // "b/real.txt", but directories on the way are not created here.
    std::string path(const std::string& name = "Users.txt") const {
        return dir_->path().toStdString() + "/" + name;
    }
    std::string dirPath() const { return dir_->path().toStdString(); }
    void prepareObstacle(Obstacle obstacle, std::string& target);
    std::string harmlessDevice();
    void prepareBarrier(Barrier barrier);

    // Optional so that init can replace the directory for every run; a QTemporaryDir cannot be
    // assigned anew.
    std::optional<QTemporaryDir> dir_;
};

void ProfileFilesTest::init() {
    // Emplacing first destroys the previous directory, contents included, and then makes a fresh
    // one, so no test meets files left by the one before.
    dir_.emplace();
    QVERIFY(dir_->isValid());
    // The children that test as an ordinary user must reach it.
    QVERIFY(::chmod(dirPath().c_str(), 0755) == 0);
}

void ProfileFilesTest::savesExampleAndLoadsItBack() {
    example.SaveToFile(path());
    QCOMPARE(fileBytes(path()), exampleBytes);

    // Starting from `oldUser` rather than a blank record means the load has to overwrite
    // everything. In particular it must clear the password "secret", because the saved one is
    // empty.
    TUser loaded = oldUser;
    loaded.LoadFromFile(path());
    QCOMPARE(loaded, example);
}

void ProfileFilesTest::readsBackRandomRecordsThroughFiles() {
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    // Draws 0 to 40 bytes from the full range 0 to 255, zero bytes and invalid UTF-8 included,
    // since the fields are plain bytes. CR, LF and \x1A are drawn again until something else
    // comes; a line end inside a field would split it in two.
    const auto text = [&] {
        std::string value(length(random), '\0');
        for (char& c : value)
            do
                c = static_cast<char>(byte(random));
            while (c == '\r' || c == '\n' || c == '\x1A');
        return value;
    };
    // Drawing unsigned and converting covers the whole signed range evenly: 0xFFFFFFFF becomes -1
    // and 0x80000000 the lowest value.
    const auto figure = [&] {
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::uint32_t>()(random));
    };
    for (int i = 0; i < 50; ++i) {
        const TUser written =
            makeUser(text(), text(), {figure(), figure(), figure(), figure(), figure(), figure()});
        // From the second round on this saves over the previous round's file, so the loop covers
        // replacing a profile as well as creating one.
        written.SaveToFile(path());
        TUser loaded = oldUser;
        loaded.LoadFromFile(path());
        QCOMPARE(loaded, written);
    }
}

void ProfileFilesTest::bareNameMeansCurrentDirectory() {
    const vantor::test::ScopedCurrentDirectory inside(dirPath());
    example.SaveToFile("Users.txt");
    // Reading by full path shows where the bare name ended up; loading by the bare name alone
    // would also succeed if both calls agreed on some wrong directory.
    QCOMPARE(fileBytes(path()), exampleBytes);
    TUser loaded;
    loaded.LoadFromFile("Users.txt");
    QCOMPARE(loaded, example);
}

void ProfileFilesTest::loadsVeryLongNameWhole() {
    TUser written = example;
    // 3 << 20 is 3,145,728 characters, far more than one small buffer holds. The different last
    // letter shows that the true end of the name came through, not just the right length.
    written.Name.assign(3 << 20, 'n');
    written.Name.back() = 'e';
    written.SaveToFile(path());
    TUser loaded;
    loaded.LoadFromFile(path());
    QCOMPARE(loaded, written);
}

void ProfileFilesTest::failedOpenChangesNothing() {
    TUser user = oldUser;
    // Caught by hand because errorCodeOf gives only the number, and here the message text matters
    // too. QFAIL returns from the test, so a load that wrongly succeeds does not reach the checks
    // below.
    try {
        user.LoadFromFile(path());
        QFAIL("loaded a missing file");
    } catch (const vantor::EInOutError& e) {
        QCOMPARE(e.ErrorCode, ioCode::fileNotFound);
        QCOMPARE(e.what(), "File not found");
    }
    QCOMPARE(user, oldUser);
}

void ProfileFilesTest::failedLoadKeepsFieldsReadSoFar() {
    // The fourth line is not a number, so the load fails there. By then "ann", "pw" and the first
    // figure are in place and they stay, while the second figure keeps its old 2: a load that
    // fails midway is not rolled back, unlike one that fails to open the file.
    QVERIFY(vantor::test::writeFileBytes(path(), "ann\r\npw\r\n1\r\nbad\r\n3\r\n"));
    TUser user = oldUser;
    QCOMPARE(errorCodeOf([&] { user.LoadFromFile(path()); }), ioCode::invalidNumericInput);
    QCOMPARE(user, makeUser("ann", "pw", {1, 2, 3, 4, 5, 6}));
}

// A device to point the profile at. Root gets a null device of the test's own, so that a
// save that wrongly went through could never replace the machine's /dev/null; anyone else
// cannot replace that one, so it serves.
std::string ProfileFilesTest::harmlessDevice() {
    if (::geteuid() != 0)
        return "/dev/null";
    const std::string device = path("null-device");
    // QVERIFY returns without a value and so cannot be used in a function that returns a string. A
    // failure here ends the whole run instead. The node lies in the test's directory, so it is
    // removed along with it.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        qFatal("cannot make a device node as root: %s", std::strerror(errno));
    return device;
}

// The path comes back through `target` because QVERIFY only compiles in a function returning void.
// It also leaves only this function, so the caller must ask QTest::currentTestFailed() before
// going on.
void ProfileFilesTest::prepareObstacle(Obstacle obstacle, std::string& target) {
    target = path();
    switch (obstacle) {
    case Obstacle::MissingFile:
        break;
    case Obstacle::MissingDirectory:
        target = path("none/Users.txt");
        break;
    case Obstacle::FileForDirectory:
        // A regular file where the path needs a directory, so the path cannot be followed past
        // "plain".
        QVERIFY(vantor::test::writeFileBytes(path("plain"), oldBytes));
        target = path("plain/Users.txt");
        break;
    case Obstacle::NameTooLong:
        // Linux file systems commonly allow 255 bytes in one name; 300 is over that although the
        // path as a whole is still short.
        target = path(std::string(300, 'n'));
        break;
    case Obstacle::LinkCycle:
        // Users.txt leads to loop and loop back to Users.txt. Both link texts are bare names,
        // which resolve in the folder the links lie in, so following them never ends.
        QVERIFY(::symlink("loop", target.c_str()) == 0);
        QVERIFY(::symlink("Users.txt", path("loop").c_str()) == 0);
        break;
    case Obstacle::Directory:
        QVERIFY(::mkdir(target.c_str(), 0755) == 0);
        break;
    case Obstacle::Fifo:
        // Nothing ever opens the other end. A plain blocking open for reading would wait for a
        // writer forever, so this row also fails, by hanging, if the load opens the FIFO that way.
        QVERIFY(::mkfifo(target.c_str(), 0644) == 0);
        break;
    case Obstacle::Socket:
        QVERIFY(makeSocket(target));
        break;
    case Obstacle::LinkToDevice:
        QVERIFY(::symlink(harmlessDevice().c_str(), target.c_str()) == 0);
        break;
    case Obstacle::ReadOnlyFile:
        QVERIFY(vantor::test::writeFileBytes(target, oldBytes, 0444));
        break;
    case Obstacle::NoWriteBits:
        // Execute bits but no write bits: what counts for a save is the missing write permission,
        // not whether the mode is exactly 0444.
        QVERIFY(vantor::test::writeFileBytes(target, oldBytes, 0555));
        break;
    }
}

void ProfileFilesTest::reportsWhyProfileCannotBeUsed_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");

    const auto row = [](const char* name, Obstacle obstacle, Operation operation, int code) {
        QTest::newRow(name) << obstacle << operation << code;
    };
    using enum Obstacle;
    using enum Operation;
    // Only a missing last part of the path is "file not found". When the way to it is broken, or
    // the name itself cannot be resolved, the answer is "path not found". Saving to a missing file
    // has no row here because it succeeds and creates the file.
    row("loading a missing file", MissingFile, Load, ioCode::fileNotFound);
    row("loading from a missing directory", MissingDirectory, Load, ioCode::pathNotFound);
    row("saving into a missing directory", MissingDirectory, Save, ioCode::pathNotFound);
    row("loading through a file as directory", FileForDirectory, Load, ioCode::pathNotFound);
    row("saving through a file as directory", FileForDirectory, Save, ioCode::pathNotFound);
    row("loading a name too long", NameTooLong, Load, ioCode::pathNotFound);
    row("saving a name too long", NameTooLong, Save, ioCode::pathNotFound);
    row("loading a link cycle", LinkCycle, Load, ioCode::pathNotFound);
    row("saving a link cycle", LinkCycle, Save, ioCode::pathNotFound);
    // From here on something does exist at the path but is not a regular file, and both directions
    // are refused as "access denied". For saves this means the directory, FIFO, socket or device
    // must not be replaced by a profile.
    row("loading a directory", Directory, Load, ioCode::accessDenied);
    row("saving over a directory", Directory, Save, ioCode::accessDenied);
    row("loading a FIFO without hanging", Fifo, Load, ioCode::accessDenied);
    row("saving over a FIFO", Fifo, Save, ioCode::accessDenied);
    row("loading a socket", Socket, Load, ioCode::accessDenied);
    row("saving over a socket", Socket, Save, ioCode::accessDenied);
    row("loading a device", LinkToDevice, Load, ioCode::accessDenied);
    row("saving over a device", LinkToDevice, Save, ioCode::accessDenied);
    // The kernel lets root write regardless of the mode bits, so this refusal has to come from the
    // program looking at the mode itself. Loading has no row, as these files are readable.
    row("saving over a read-only file, even as root", ReadOnlyFile, Save, ioCode::accessDenied);
    row("saving over a file without write bits", NoWriteBits, Save, ioCode::accessDenied);
}

void ProfileFilesTest::reportsWhyProfileCannotBeUsed() {
    QFETCH(Obstacle, obstacle);
    QFETCH(Operation, operation);
    QFETCH(int, code);

    std::string target;
    prepareObstacle(obstacle, target);
    if (QTest::currentTestFailed())
        return;
    // Taken after the obstacle is in place, so that the obstacle counts as present and a temporary
    // file left by the refused call would stand out as an extra entry.
    const auto entriesBefore = vantor::test::directoryEntries(dirPath());
    const auto bytesBefore = fileBytes(path());

    QCOMPARE(run(operation, target), code);
    QCOMPARE(vantor::test::directoryEntries(dirPath()), entriesBefore);
    // Only these two obstacles put a regular profile at path(), so only they have old contents
    // that a refused save could have damaged.
    if (obstacle == Obstacle::ReadOnlyFile || obstacle == Obstacle::NoWriteBits)
        QCOMPARE(fileBytes(path()), bytesBefore);
}

void ProfileFilesTest::deletedCurrentDirectoryIsInvalidPath_data() {
    QTest::addColumn<Operation>("operation");
    QTest::newRow("loading") << Operation::Load;
    QTest::newRow("saving") << Operation::Save;
}

void ProfileFilesTest::deletedCurrentDirectoryIsInvalidPath() {
    QFETCH(Operation, operation);

    QVERIFY(::mkdir(path("gone").c_str(), 0755) == 0);
    // The order matters: the process must be inside the directory before it is removed. Linux
    // permits that, and afterwards a relative name fails to open with ENOENT, the same error as a
    // missing file. The expected answer is still "path not found", because it is the directory
    // that is gone.
    const vantor::test::ScopedCurrentDirectory inside(path("gone"));
    QVERIFY(::rmdir(path("gone").c_str()) == 0);
    QCOMPARE(run(operation, "Users.txt"), ioCode::pathNotFound);
}

void ProfileFilesTest::tooManyOpenFiles_data() {
    // The same two rows, loading and saving, serve here; addColumn and newRow fill the table of
    // whichever test is being prepared.
    deletedCurrentDirectoryIsInvalidPath_data();
}

void ProfileFilesTest::tooManyOpenFiles() {
    QFETCH(Operation, operation);

    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    // Done in a child because the lowered limit holds for the whole process and would starve the
    // test's own file access. Identity::Current keeps the user unchanged.
    const int code = runInChild(Identity::Current, [&] {
        // The lowest free descriptor becomes the limit, so the next open finds none.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        // If dup returned 5, descriptors 0 to 4 are taken, and a limit of 5 allows just those.
        // Both the soft and the hard limit are set.
        const rlimit limit{rlim_t(lowestFree), rlim_t(lowestFree)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return -1;
        return run(operation, path());
    });
    QCOMPARE(code, ioCode::tooManyOpenFiles);
    QCOMPARE(fileBytes(path()), oldBytes);
}

// Runs as root, so whatever is made here belongs to root unless it is given away with chown.
// Failures are left to the caller to notice, as in prepareObstacle.
void ProfileFilesTest::prepareBarrier(Barrier barrier) {
    const uid_t nobody = vantor::test::nobodyUid();
    const gid_t nogroup = vantor::test::nobodyGid();
    switch (barrier) {
    case Barrier::OthersPrivateProfile:
        QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0600));
        break;
    case Barrier::OthersProfileInSharedDirectory:
        // With the folder open to everyone, the kernel would let `nobody` rename a new file over
        // root's profile. The refusal therefore has to come from the profile's own mode, 0644,
        // which gives others no write permission.
        QVERIFY(::chmod(dirPath().c_str(), 0777) == 0);
        QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0644));
        break;
    case Barrier::OwnReadOnlyProfile:
        QVERIFY(::chmod(dirPath().c_str(), 0777) == 0);
        // Here `nobody` owns the file and may write to the folder, so replacing it would be
        // possible; the missing write bit alone must be enough to refuse.
        QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0444));
        QVERIFY(::chown(path().c_str(), nobody, nogroup) == 0);
        break;
    case Barrier::OthersDirectory:
        // Nothing to add: init left the directory with mode 0755 and owned by root, so `nobody`
        // may enter it but not create a file.
        break;
    case Barrier::ClosedDirectory:
        // The file itself is open to everyone, which leaves the folder's mode 0700 as the only
        // thing in the way.
        QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0666));
        QVERIFY(::chmod(dirPath().c_str(), 0700) == 0);
        break;
    }
}

void ProfileFilesTest::refusesOrdinaryUserWithoutPermission_data() {
    QTest::addColumn<Barrier>("barrier");
    QTest::addColumn<Operation>("operation");

    using enum Barrier;
    using enum Operation;
    QTest::newRow("loading another user's private profile") << OthersPrivateProfile << Load;
    QTest::newRow("saving over another user's profile in a shared directory")
        << OthersProfileInSharedDirectory << Save;
    QTest::newRow("saving over an own read-only profile") << OwnReadOnlyProfile << Save;
    QTest::newRow("creating a profile in another user's directory") << OthersDirectory << Save;
    QTest::newRow("loading from a directory closed to the user") << ClosedDirectory << Load;
    QTest::newRow("saving into a directory closed to the user") << ClosedDirectory << Save;
}

void ProfileFilesTest::refusesOrdinaryUserWithoutPermission() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    QFETCH(Barrier, barrier);
    QFETCH(Operation, operation);

    prepareBarrier(barrier);
    if (QTest::currentTestFailed())
        return;
    const auto entriesBefore = vantor::test::directoryEntries(dirPath());
    const auto bytesBefore = fileBytes(path());

    // The load or save runs in a child that has become `nobody`, while the test stays root and can
    // still inspect the results in folders closed to that user.
    QCOMPARE(runInChild(Identity::Nobody, [&] { return run(operation, path()); }),
             ioCode::accessDenied);
    QCOMPARE(vantor::test::directoryEntries(dirPath()), entriesBefore);
    QCOMPARE(fileBytes(path()), bytesBefore);
}

void ProfileFilesTest::ordinaryUserSavesOwnProfile() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    // `nobody` owns both folder and file, the ordinary case in which a save may create and rename
    // files beside the profile.
    QVERIFY(::chown(dirPath().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0640));
    QVERIFY(::chown(path().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);

    QCOMPARE(runInChild(Identity::Nobody, [&] { return run(Operation::Save, path()); }), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    // The mask 07777 drops the file type and keeps the permission bits. 0640 differs from the 0600
    // a new profile gets, so this shows that the old mode was carried over.
    QCOMPARE(statusOf(path()).st_mode & 07777, 0640u);
    QCOMPARE(statusOf(path()).st_uid, vantor::test::nobodyUid());
    QCOMPARE(vantor::test::directoryEntries(dirPath()), std::vector<std::string>{"Users.txt"});
}

void ProfileFilesTest::ordinaryUserCreatesPrivateProfile() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    QVERIFY(::chown(dirPath().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);

    QCOMPARE(runInChild(Identity::Nobody, [&] { return run(Operation::Save, path()); }), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    // With no earlier file to take a mode from, the profile is readable and writable by its owner
    // alone.
    QCOMPARE(statusOf(path()).st_mode & 07777, 0600u);
    QCOMPARE(statusOf(path()).st_uid, vantor::test::nobodyUid());
}

void ProfileFilesTest::ordinaryUserRewritesInPlaceInReadOnlyDirectory() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    // The folder belongs to root, so `nobody` can neither create a file beside the profile nor
    // rename one over it; writing into the existing file is the only way left. The old contents
    // are 50 bytes and the new ones 26, so without cutting the file short 24 old bytes would
    // remain at the end.
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes + "a longer old tail\r\n", 0644));
    QVERIFY(::chown(path().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
    const ino_t inode = statusOf(path()).st_ino;

    QCOMPARE(runInChild(Identity::Nobody, [&] { return run(Operation::Save, path()); }), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    // An unchanged inode proves that the same file was rewritten, not replaced by another under
    // the same name.
    QCOMPARE(statusOf(path()).st_ino, inode);
    QCOMPARE(statusOf(path()).st_mode & 07777, 0644u);
    QCOMPARE(vantor::test::directoryEntries(dirPath()), std::vector<std::string>{"Users.txt"});
}

void ProfileFilesTest::replacementKeepsModeAndOwner() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0640));
    // Root saves over a file owned by `nobody`. A replacement created by root would belong to
    // root, so owner and group have to be handed over explicitly.
    QVERIFY(::chown(path().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);

    example.SaveToFile(path());
    const struct stat status = statusOf(path());
    QCOMPARE(status.st_mode & 07777, 0640u);
    QCOMPARE(status.st_uid, vantor::test::nobodyUid());
    QCOMPARE(status.st_gid, vantor::test::nobodyGid());
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileFilesTest::replacementLeavesOpenReadersTheOldFile() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    // Opened before the save. The descriptor stays tied to the old file even after another one
    // takes over its name, so a reader halfway through never sees a mix of the two.
    const int reader = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(reader >= 0);

    example.SaveToFile(path());
    // One byte more than the old contents, so that a file that had grown would be noticed. A
    // failed pread returns -1, which the comparison below treats as having read nothing.
    std::string seen(oldBytes.size() + 1, '\0');
    const ssize_t got = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    QCOMPARE(std::string(seen.data(), std::size_t(std::max<ssize_t>(got, 0))), oldBytes);
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileFilesTest::newProfileIsPrivateWhateverTheUmask_data() {
    QTest::addColumn<int>("umask");
    QTest::newRow("022") << 022;
    QTest::newRow("000") << 0;
    QTest::newRow("077") << 077;
    // Creating a file with mode 0600 under this umask yields 0400, and under 0777 yields 0. The
    // expected 0600 thus cannot come from the creation mode alone.
    QTest::newRow("277, no write for the owner") << 0277;
    QTest::newRow("777") << 0777;
}

void ProfileFilesTest::newProfileIsPrivateWhateverTheUmask() {
    QFETCH(int, umask);

    // The fetched variable hides the function of the same name, hence the `::`. The umask belongs
    // to the whole process and is put back before the comparisons, because a failing QCOMPARE
    // returns at once.
    const mode_t previous = ::umask(mode_t(umask));
    example.SaveToFile(path());
    ::umask(previous);
    QCOMPARE(statusOf(path()).st_mode & 07777, 0600u);
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileFilesTest::savesThroughRelativeLink() {
    QVERIFY(::mkdir(path("a").c_str(), 0755) == 0);
    QVERIFY(::mkdir(path("b").c_str(), 0755) == 0);
    QVERIFY(vantor::test::writeFileBytes(path("b/real.txt"), oldBytes, 0640));
    // The link's text counts from the folder holding the link, so "../b" means b beside a.
    // Resolving it from the current directory would miss the file.
    QVERIFY(::symlink("../b/real.txt", path("a/Users.txt").c_str()) == 0);

    example.SaveToFile(path("a/Users.txt"));
    QVERIFY(S_ISLNK(statusOf(path("a/Users.txt")).st_mode));
    QCOMPARE(fileBytes(path("b/real.txt")), exampleBytes);
    QCOMPARE(statusOf(path("b/real.txt")).st_mode & 07777, 0640u);
    // A temporary file could have been left beside the link or beside its target, so both folders
    // are checked.
    QCOMPARE(vantor::test::directoryEntries(path("a")), std::vector<std::string>{"Users.txt"});
    QCOMPARE(vantor::test::directoryEntries(path("b")), std::vector<std::string>{"real.txt"});
}

void ProfileFilesTest::savesThroughChainOfLinks() {
    QVERIFY(::mkdir(path("b").c_str(), 0755) == 0);
    QVERIFY(vantor::test::writeFileBytes(path("b/real.txt"), oldBytes));
    // The first link is absolute and leads into b; the second is a bare "real.txt" that must be
    // resolved in b, not in the folder where the chain began. It may point at "middle" before that
    // exists, as symlink does not look at its target.
    QVERIFY(::symlink(path("b/middle").c_str(), path("Users.txt").c_str()) == 0);
    QVERIFY(::symlink("real.txt", path("b/middle").c_str()) == 0);

    example.SaveToFile(path());
    QCOMPARE(fileBytes(path("b/real.txt")), exampleBytes);
    QVERIFY(S_ISLNK(statusOf(path("Users.txt")).st_mode));
    QVERIFY(S_ISLNK(statusOf(path("b/middle")).st_mode));
}

void ProfileFilesTest::danglingLinkCreatesItsTarget() {
    QVERIFY(::mkdir(path("b").c_str(), 0755) == 0);
    // The target's folder exists but the file does not. The save has to create b/new.txt, as
    // private as any new profile, rather than put a file in the link's place.
    QVERIFY(::symlink("b/new.txt", path("Users.txt").c_str()) == 0);

    example.SaveToFile(path());
    QCOMPARE(fileBytes(path("b/new.txt")), exampleBytes);
    QCOMPARE(statusOf(path("b/new.txt")).st_mode & 07777, 0600u);
    QVERIFY(S_ISLNK(statusOf(path("Users.txt")).st_mode));
}

void ProfileFilesTest::loadsThroughLink() {
    QVERIFY(vantor::test::writeFileBytes(path("real.txt"), exampleBytes));
    QVERIFY(::symlink("real.txt", path("Users.txt").c_str()) == 0);
    TUser loaded;
    loaded.LoadFromFile(path());
    QCOMPARE(loaded, example);
}

namespace {

// What another process does to the profile while a save runs: another copy is in the
// middle of a save; anyone who may read the profile or its folder can lock the whole
// profile for reading, or lock the folder.
enum class Holder { CopySaving, ReaderLockingProfile, ReaderLockingDirectory };

// The descriptors are deliberately left open: each lock lasts as long as its open file, so here
// until the process ends. A failure to open or to lock gives false.
bool lockAs(Holder holder, const std::string& profile, const std::string& directory) {
    if (holder == Holder::ReaderLockingDirectory) {
        const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        return folder >= 0 && ::flock(folder, LOCK_EX) == 0;
    }
    const int file = ::open(profile.c_str(), O_RDONLY);
    // Zeroed start and length mean the whole file, however long it grows, and this kind of lock
    // also requires the process id field to be zero. F_OFD_SETLK does not wait; it fails at once
    // on a conflict.
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    return file >= 0 && ::fcntl(file, F_OFD_SETLK, &range) == 0;
}

// Another copy's save of the old profile that stops at its first write, its turn held,
// says so, and ends there when released, as a copy that dies mid-save does.
void holdTurnMidSave(const std::string& profile, int ready, int release, int holdForMs) {
    vantor::test::FaultInjector midSave;
    // The action never returns to the save. It reports through `ready`, waits, then leaves by
    // _exit, which runs no destructors: no tidying up happens, and the kernel drops the locks as
    // it closes the descriptors.
    midSave.runBefore(vantor::test::SysCall::Write, 1, [=] {
        const char yes = 'y';
        if (::write(ready, &yes, 1) == 1) {
            // No byte is ever sent through `release`. poll also wakes when the other end is
            // closed, and otherwise gives up after `holdForMs`.
            pollfd released{release, POLLIN, 0};
            ::poll(&released, 1, holdForMs);
        }
        ::_exit(0);
    });
    // Should the save fail before its first write, the error is swallowed here and the function
    // returns, which the caller takes as the turn never having been held.
    errorCodeOf([&] { oldUser.SaveToFile(profile); });
}

// A process that holds its lock, as `nobody` unless it is a copy of the program, from
// construction until it is told to let go or `holdFor` has passed.
class LockHolder {
public:
    // Returns only once the child has reported or died, so a test that sees locked() true knows
    // the lock is already held. Two pipes link the processes: `locked` carries the child's
    // one-byte report, and closing `release_` tells the child to let go.
    LockHolder(Holder holder, const std::string& profile, const std::string& directory,
               int holdForMs = 60'000) {
        int locked[2];
        if (::pipe(locked) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(locked[0]);
            ::close(release_[1]);
            if (holder == Holder::CopySaving) {
                holdTurnMidSave(profile, locked[1], release_[0], holdForMs);
                ::_exit(1); // the save never got as far as writing
            }
            const bool asNobody = holder != Holder::CopySaving && ::geteuid() == 0;
            // The group goes first: once the process has given up root with setuid it may no
            // longer change its group. If either call fails the child reports 'n' and takes no
            // lock.
            const bool dropped = !asNobody || (::setgid(vantor::test::nobodyGid()) == 0 &&
                                               ::setuid(vantor::test::nobodyUid()) == 0);
            const char ready = dropped && lockAs(holder, profile, directory) ? 'y' : 'n';
            if (::write(locked[1], &ready, 1) == 1) {
                pollfd released{release_[0], POLLIN, 0};
                ::poll(&released, 1, holdForMs);
            }
            ::_exit(0);
        }
        ::close(locked[1]);
        ::close(release_[0]);
        char ready = 0;
        // The parent has closed its own copy of the writing end by now, so if the child dies
        // without reporting, or fork failed, the read returns 0 instead of waiting forever.
        locked_ = ::read(locked[0], &ready, 1) == 1 && ready == 'y';
        ::close(locked[0]);
    }
    ~LockHolder() {
        ::close(release_[1]);
        // Waiting means the child is gone, and its locks with it, when the destructor returns. The
        // check matters because waitpid with -1 would wait for some other child of the test.
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same pipe end and wait for the same child a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The constructor throws nothing when it fails, so tests must check this before relying on the
    // lock.
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    // The child waits on [0]; the parent keeps [1] and closes it to release the child.
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

} // namespace

Q_DECLARE_METATYPE(Holder)

void ProfileFilesTest::refusesWhileAnotherCopyHoldsTheLock() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    int code = 0;
    {
        // Holds its turn for up to 60 seconds, so the save below has to give up on its own. The
        // inner block ends the other copy before the results are checked.
        const LockHolder otherCopy(Holder::CopySaving, path(), dirPath());
        QVERIFY(otherCopy.locked());
        code = run(Operation::Save, path());
    }
    QCOMPARE(code, ioCode::sharingViolation);
    QCOMPARE(fileBytes(path()), oldBytes);
    // Neither the refused save nor the copy that ended in the middle of its own may leave a second
    // file behind.
    QCOMPARE(vantor::test::directoryEntries(dirPath()), std::vector<std::string>{"Users.txt"});

    // The turn ended with the process that held it; no stale lock keeps later saves out.
    QCOMPARE(run(Operation::Save, path()), 0);
}

void ProfileFilesTest::waitsBrieflyForAnotherCopysSave() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    // This copy ends by itself after 1.5 seconds. The save must outwait it and then succeed,
    // whereas the test above expects it to give up on a copy that stays.
    const LockHolder otherCopy(Holder::CopySaving, path(), dirPath(), 1500);
    QVERIFY(otherCopy.locked());
    QCOMPARE(run(Operation::Save, path()), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileFilesTest::readersCannotHoldSavesUp_data() {
    QTest::addColumn<Holder>("holder");
    QTest::newRow("reader read-locking the profile") << Holder::ReaderLockingProfile;
    QTest::newRow("reader locking the folder") << Holder::ReaderLockingDirectory;
}

void ProfileFilesTest::readersCannotHoldSavesUp() {
    if (!isRoot())
        QSKIP("needs root, to lock as another user");
    QFETCH(Holder, holder);

    // Mode 0644 lets `nobody` open the profile for reading, which is all a read lock needs.
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0644));
    const LockHolder reader(holder, path(), dirPath());
    QVERIFY(reader.locked());
    // Unlike another copy's save, these locks must neither delay the save into a refusal nor make
    // it fail, though the reader would keep them for 60 seconds.
    QCOMPARE(run(Operation::Save, path()), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
}

void ProfileFilesTest::loadsWhileAnotherCopyHoldsTheLock() {
    QVERIFY(vantor::test::writeFileBytes(path(), exampleBytes));
    // The other copy stops before its first write, so the profile still holds its complete earlier
    // contents and a load has no reason to wait.
    const LockHolder otherCopy(Holder::CopySaving, path(), dirPath());
    QVERIFY(otherCopy.locked());
    TUser loaded;
    QCOMPARE(errorCodeOf([&] { loaded.LoadFromFile(path()); }), 0);
    QCOMPARE(loaded, example);
}

void ProfileFilesTest::removesFileLeftByCrashedSave() {
    QVERIFY(vantor::test::writeFileBytes(path(), oldBytes));
    // Stands for the temporary file of a save that died: the profile's name with a leading dot,
    // the program's suffix and 16 hexadecimal digits. The next save must clear it away, leaving
    // only the profile.
    QVERIFY(vantor::test::writeFileBytes(path(".Users.txt.vantor-5f3a9c0e21d7b468"), "half"));

    example.SaveToFile(path());
    QCOMPARE(fileBytes(path()), exampleBytes);
    QCOMPARE(vantor::test::directoryEntries(dirPath()), std::vector<std::string>{"Users.txt"});
}

namespace {

// What the user's own profile folder is like, or what another user has put in it.
enum class Surroundings {
    DropBoxFolder,             // mode 0311: the user may write to it but not list it
    DropBoxFolderWithoutProfile,
    OthersFileUnderOldTemporaryName,
    OthersFolderUnderTemporaryPrefix,
};

} // namespace

Q_DECLARE_METATYPE(Surroundings)

void ProfileFilesTest::ordinaryUserSavesDespiteOthers_data() {
    QTest::addColumn<Surroundings>("surroundings");
    using enum Surroundings;
    QTest::newRow("folder to write to but not to list") << DropBoxFolder;
    QTest::newRow("new profile in a folder to write to but not to list")
        << DropBoxFolderWithoutProfile;
    QTest::newRow("another user's file under the fixed name of old") << OthersFileUnderOldTemporaryName;
    QTest::newRow("another user's folder under the temporary names' prefix")
        << OthersFolderUnderTemporaryPrefix;
}

void ProfileFilesTest::ordinaryUserSavesDespiteOthers() {
    if (!isRoot())
        QSKIP("needs root, to give files to another user");
    QFETCH(Surroundings, surroundings);

    const uid_t nobody = vantor::test::nobodyUid();
    const gid_t nogroup = vantor::test::nobodyGid();
    // Everyone may write here at first, so root's files below can stand beside the user's own
    // profile. The drop-box rows tighten the mode later.
    QVERIFY(::chmod(dirPath().c_str(), 0777) == 0);
    if (surroundings != Surroundings::DropBoxFolderWithoutProfile) {
        QVERIFY(vantor::test::writeFileBytes(path(), oldBytes, 0600));
        QVERIFY(::chown(path().c_str(), nobody, nogroup) == 0);
    }
    // Root's file with mode 0600 cannot be opened by `nobody`, so a save that insisted on this
    // exact name would fail.
    if (surroundings == Surroundings::OthersFileUnderOldTemporaryName)
        QVERIFY(vantor::test::writeFileBytes(path(".Users.txt.vantor-new"), "mine", 0600));
    if (surroundings == Surroundings::OthersFolderUnderTemporaryPrefix)
        QVERIFY(::mkdir(path(".Users.txt.vantor-").c_str(), 0700) == 0);
    const bool dropBox = surroundings == Surroundings::DropBoxFolder ||
                         surroundings == Surroundings::DropBoxFolderWithoutProfile;
    // 0311 gives the owner write and search permission but not read. `nobody` can create and
    // rename files by name, yet any attempt to list the folder fails, and the save must still
    // succeed.
    if (dropBox)
        QVERIFY(::chown(dirPath().c_str(), nobody, nogroup) == 0 &&
                ::chmod(dirPath().c_str(), 0311) == 0);
    const auto entriesBefore = vantor::test::directoryEntries(dirPath());

    QCOMPARE(runInChild(Identity::Nobody, [&] { return run(Operation::Save, path()); }), 0);
    QCOMPARE(fileBytes(path()), exampleBytes);
    QCOMPARE(statusOf(path()).st_uid, nobody);
    // The other user's file or folder must still be there and nothing may have been added. The
    // drop-box rows are left out; in the one without a profile the save itself adds an entry.
    if (!dropBox)
        QCOMPARE(vantor::test::directoryEntries(dirPath()), entriesBefore);
}

void ProfileFilesTest::followsLinksInSharedFoldersAsTheKernelWould_data() {
    // In a folder that is both sticky and writable by everyone, a link is followed only if it
    // belongs to the user following it or to the folder's owner. Without either of those two bits
    // the rule does not apply. The rows vary one condition at a time around the refused case.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderIsNobodys");
    QTest::addColumn<bool>("linkIsNobodys");
    QTest::addColumn<bool>("followed");

    // The saving user is root; `nobody` stands for anyone else.
    QTest::newRow("sticky shared folder, someone else's link") << 01777 << false << true << false;
    QTest::newRow("sticky shared folder, own link") << 01777 << false << false << true;
    // The link is not root's, but it has the same owner as the folder, and that is enough.
    QTest::newRow("sticky shared folder, the folder owner's link") << 01777 << true << true << true;
    QTest::newRow("shared folder, not sticky") << 0777 << false << true << true;
    QTest::newRow("sticky folder others may not write to") << 01755 << false << true << true;
}

void ProfileFilesTest::followsLinksInSharedFoldersAsTheKernelWould() {
    if (!isRoot())
        QSKIP("needs root, to give links to another user");
    QFETCH(int, folderMode);
    QFETCH(bool, folderIsNobodys);
    QFETCH(bool, linkIsNobodys);
    QFETCH(bool, followed);

    QVERIFY(::mkdir(path("shared").c_str(), mode_t(folderMode)) == 0);
    // mkdir's mode is cut down by the umask: under 022, 01777 would become 01755, which is a
    // different row of the table. chmod sets the mode exactly.
    QVERIFY(::chmod(path("shared").c_str(), mode_t(folderMode)) == 0);
    if (folderIsNobodys)
        QVERIFY(::chown(path("shared").c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
    QVERIFY(vantor::test::writeFileBytes(path("chosen.txt"), oldBytes, 0644));
    const std::string link = path("shared/Users.txt");
    QVERIFY(::symlink(path("chosen.txt").c_str(), link.c_str()) == 0);
    // lchown changes the link itself; chown would follow it and give away chosen.txt instead.
    if (linkIsNobodys)
        QVERIFY(::lchown(link.c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);

    QCOMPARE(run(Operation::Save, link), followed ? 0 : ioCode::accessDenied);
    // The link's target tells whether the link was followed: new contents if so, untouched old
    // ones if the save was refused. Either way the link must remain a link, not be replaced by a
    // profile.
    QCOMPARE(fileBytes(path("chosen.txt")), followed ? exampleBytes : oldBytes);
    QVERIFY(S_ISLNK(statusOf(link).st_mode));
}

QTEST_APPLESS_MAIN(ProfileFilesTest)
#include "profileFilesTest.moc"
