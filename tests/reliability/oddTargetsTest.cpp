// The profile's place taken by something odd, met by an ordinary user (a child of root
// gives root up first) and, for the file attributes root cannot override, by root too:
// each gives its code and loses nothing. Root's side of the other odd targets, and the
// plain permission cases, are in the record's own tests (tests/user/profileFilesTest.cpp).

#include "ioErrors.h"
#include "profileFormat.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::Identity;
using vantor::test::makeSocket;
using vantor::test::makeUser;
namespace ioCode = vantor::ioCode;

namespace {

// Differs from `newUser` in the name, the second string and each of the six numbers, so a load
// that changes nothing, or only part of the record, cannot pass for one that read this.
const TUser oldUser = makeUser("old", "secret", {1, 2, 3, 4, 5, 6});
const std::string oldBytes = vantor::formatProfile(oldUser);
const TUser newUser = makeUser("ann", "", {12, 3, 0, 1, 2, 7});

// What `prepare` puts at or around the profile's path. The names ending in WithoutProfile leave
// the path empty, so a save there has to create a file and cannot fall back on rewriting one.
enum class Target {
    Directory,
    Fifo,
    Socket,
    LinkToNull,
    LinkToZero,
    LinkCycle,
    DeletedCurrentDirectory,
    ReadOnlyProfile,
    ReadOnlyDirectory,
    ReadOnlyDirectoryWithoutProfile,
    ImmutableProfile,
    AppendOnlyProfile,
    ImmutableDirectory,
    ImmutableDirectoryWithoutProfile,
};

enum class Operation { Load, Save };

// What is to come of it: refused with a code and nothing changed, the old record loaded,
// or the profile rewritten in place, since it may not be replaced.
enum class Outcome { Refused, Loaded, RewrittenInPlace };

// What a directory holds, down to the bytes of its files and the targets of its links, so
// that any change to it shows.
std::string snapshotOf(const std::string& directory) {
    std::string snapshot;
    for (const std::string& name : vantor::test::directoryEntries(directory)) {
        const std::string path = directory + "/" + name;
        // lstat describes a link itself and does not follow it, so a link cycle or a link to a
        // device is recorded like any other entry.
        struct stat status {};
        ::lstat(path.c_str(), &status);
        // The mode carries the file type as well as the permissions. The inode number shows a file
        // replaced by another with the same bytes, which comparing contents would miss.
        snapshot += name + " mode " + std::to_string(status.st_mode) + " inode " +
                    std::to_string(status.st_ino);
        // Only regular files are opened: reading a FIFO could wait for a writer that never comes.
        if (S_ISREG(status.st_mode))
            snapshot += " holding " + vantor::test::fileBytes(path).value_or("?");
        if (S_ISLNK(status.st_mode)) {
            // readlink adds no terminating zero. The array starts zeroed and the last byte is kept
            // out of its reach, so the target always ends; one longer than 255 bytes is cut.
            char target[256]{};
            ::readlink(path.c_str(), target, sizeof target - 1);
            snapshot += std::string(" to ") + target;
        }
        snapshot += "; ";
    }
    return snapshot;
}

// Sets or clears an inode flag (immutable, append-only) as chattr does; errno when it
// cannot.
bool setInodeFlag(const std::string& path, int flag, bool on) {
    // Read-only is enough to change inode flags, and it has to be: an immutable file cannot be
    // opened for writing, so its flag could never be cleared again.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    int flags = 0;
    // FS_IOC_SETFLAGS replaces the whole set of flags, so the present ones are read first and only
    // the wanted bit is changed. With flags 0x80000 and flag 0x10, setting gives 0x80010 and
    // clearing gives 0x80000 again.
    bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | flag : flags & ~flag;
        done = ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // close may overwrite errno, and `prepare` still needs the ioctl's error for its skip message.
    const int error = errno;
    ::close(file);
    errno = error;
    return done;
}

// An inode flag set for the guard's lifetime, so that the test's directory can go.
class ScopedInodeFlag {
public:
    // Failing to set the flag does not throw: the guard then exists with `isSet()` false, and
    // errno tells why. The body uses `path_` because `path` has been moved from.
    ScopedInodeFlag(std::string path, int flag) : path_(std::move(path)), flag_(flag) {
        set_ = setInodeFlag(path_, flag_, true);
    }
    // Clears the flag only if this guard set it. Copying is deleted because a copy's end would
    // clear the flag while the other guard still counts on it.
    ~ScopedInodeFlag() {
        if (set_)
            setInodeFlag(path_, flag_, false);
    }
    ScopedInodeFlag(const ScopedInodeFlag&) = delete;
    ScopedInodeFlag& operator=(const ScopedInodeFlag&) = delete;

    bool isSet() const { return set_; }

private:
    std::string path_;
    int flag_;
    bool set_;
};

// Runs the operation in a child as `identity`; the code it raised, 0, or -1 when a load
// went through but read something other than the old record.
int runAs(Identity identity, Operation operation, const std::string& path) {
    // The user starts as `newUser`, which serves both operations: a save writes exactly that
    // record, and a load that returns without reading anything still compares unequal to `oldUser`
    // and gives -1.
    return vantor::test::runInChild(identity, [&] {
        TUser user = newUser;
        const int code = vantor::test::errorCodeOf([&] {
            if (operation == Operation::Load)
                user.LoadFromFile(path);
            else
                user.SaveToFile(path);
        });
        return code == 0 && operation == Operation::Load && !(user == oldUser) ? -1 : code;
    });
}

// The current directory is made, entered and deleted by the child itself, as the user.
int runInDeletedDirectory(Identity identity, Operation operation, const std::string& home) {
    // A child is used because chdir acts on the whole process: done here, it would leave the test
    // itself in a deleted directory for the rows that follow.
    return vantor::test::runInChild(identity, [&] {
        const std::string gone = home + "/gone";
        // A failed step gives -2, which matches no expected code, so a broken set-up fails the row
        // and is not mistaken for a refusal. Since `gone` is removed again, the snapshot of `home`
        // is the same before and after.
        if (::mkdir(gone.c_str(), 0755) != 0 || ::chdir(gone.c_str()) != 0 ||
            ::rmdir(gone.c_str()) != 0)
            return -2;
        return vantor::test::errorCodeOf([&] {
            TUser user;
            // The relative name is the point: it is looked up from the deleted current directory,
            // where an absolute path would not touch it.
            if (operation == Operation::Load)
                user.LoadFromFile("Users.txt");
            else
                newUser.SaveToFile("Users.txt");
        });
    });
}

} // namespace

// QTest::addColumn and QFETCH pass values through the meta-type system, which needs these enums
// declared to it.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Identity)
Q_DECLARE_METATYPE(Outcome)

class OddTargetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, so every row gets a fresh directory.
    void init();
    void meetsOddTarget_data();
    void meetsOddTarget();

private:
    // Makes the target; `cannot` says why when the machine cannot.
    void prepare(Target target, std::string& cannot);
    std::string home() const { return dir_->path().toStdString() + "/home"; }
    std::string profile() const { return home() + "/Users.txt"; }

    std::optional<QTemporaryDir> dir_;
    // Declared after `dir_` so that it is destroyed first: the inode flag has to be cleared before
    // the directory's files can be removed.
    std::optional<ScopedInodeFlag> flag_;
};

void OddTargetsTest::init() {
    // The last row's flag goes before its directory: `emplace` destroys the old QTemporaryDir,
    // which could not delete an immutable file or anything inside an immutable directory.
    flag_.reset();
    dir_.emplace();
    QVERIFY(dir_->isValid());
    // The user's own directory, where it may make files: any refusal is the program's.
    QVERIFY(::chmod(dir_->path().toUtf8().constData(), 0755) == 0);
    QVERIFY(::mkdir(home().c_str(), 0755) == 0);
    QVERIFY(::chown(home().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
}

// A failed QVERIFY returns only from the function or lambda it stands in, so the caller must check
// for failure after this returns. `cannot` is kept for what the machine does not support, which
// skips the row and does not fail it.
void OddTargetsTest::prepare(Target target, std::string& cannot) {
    const auto ownProfile = [&](mode_t mode) {
        QVERIFY(vantor::test::writeFileBytes(profile(), oldBytes, mode));
        QVERIFY(::chown(profile().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
    };
    // Call this last in a case: once the flag is set, an immutable directory takes no new profile
    // and an immutable file no new owner. The guard stays in `flag_`, so the flag holds while the
    // operation runs and until the next `init`.
    const auto flagged = [&](const std::string& path, int flag) {
        flag_.emplace(path, flag);
        if (!flag_->isSet())
            cannot = "this file system or user cannot set inode flags: " +
                     std::string(std::strerror(errno));
    };
    switch (target) {
    // The user's own, so that only the program's rules keep them from being replaced.
    case Target::Directory:
        QVERIFY(::mkdir(profile().c_str(), 0755) == 0);
        QVERIFY(::chown(profile().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
        break;
    case Target::Fifo:
        QVERIFY(::mkfifo(profile().c_str(), 0644) == 0);
        QVERIFY(::chown(profile().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
        break;
    case Target::Socket:
        QVERIFY(makeSocket(profile()));
        QVERIFY(::chown(profile().c_str(), vantor::test::nobodyUid(), vantor::test::nobodyGid()) == 0);
        break;
    case Target::LinkToNull: // writable by everyone, and still no profile
        QVERIFY(::symlink("/dev/null", profile().c_str()) == 0);
        break;
    case Target::LinkToZero: // endless: reading it whole would never end
        QVERIFY(::symlink("/dev/zero", profile().c_str()) == 0);
        break;
    case Target::LinkCycle:
        // The two relative links name each other: Users.txt leads to loop, and loop back to
        // Users.txt, so resolving either never reaches a file.
        QVERIFY(::symlink("loop", profile().c_str()) == 0);
        QVERIFY(::symlink("Users.txt", (home() + "/loop").c_str()) == 0);
        break;
    // Nothing to make here: `runInDeletedDirectory` does it in the child, and `home` stays empty.
    case Target::DeletedCurrentDirectory:
        break;
    case Target::ReadOnlyProfile:
        ownProfile(0444);
        break;
    case Target::ReadOnlyDirectory:
        // Both ways of saving are closed: mode 0444 stops a rewrite in place, and the directory's
        // 0555 below stops a new file from being made and renamed over the old one.
        ownProfile(0444);
        QVERIFY(::chmod(home().c_str(), 0555) == 0);
        break;
    case Target::ReadOnlyDirectoryWithoutProfile:
        QVERIFY(::chmod(home().c_str(), 0555) == 0);
        break;
    case Target::ImmutableProfile:
        // Mode 0644 lets the owner write, so a refusal can come only from the inode flag.
        ownProfile(0644);
        flagged(profile(), FS_IMMUTABLE_FL);
        break;
    case Target::AppendOnlyProfile:
        ownProfile(0644);
        flagged(profile(), FS_APPEND_FL);
        break;
    // An immutable directory lets no name be added, removed or renamed, yet the files in it can
    // still be written. That leaves rewriting the profile in place as the one way to save.
    case Target::ImmutableDirectory:
        ownProfile(0644);
        flagged(home(), FS_IMMUTABLE_FL);
        break;
    case Target::ImmutableDirectoryWithoutProfile:
        flagged(home(), FS_IMMUTABLE_FL);
        break;
    }
}

void OddTargetsTest::meetsOddTarget_data() {
    QTest::addColumn<Target>("target");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Identity>("identity");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("code");

    using enum Target;
    using enum Operation;
    // `code` is compared only for Refused; the other outcomes expect 0 whatever the column holds,
    // hence the default.
    const auto row = [](const std::string& name, Target target, Operation operation,
                        Identity identity, Outcome outcome, int code = 0) {
        QTest::newRow(name.c_str()) << target << operation << identity << outcome << code;
    };
    const auto refused = [&](const std::string& name, Target target, Operation operation, int code,
                             Identity identity = Identity::Nobody) {
        row(name, target, operation, identity, Outcome::Refused, code);
    };
    // The rows named root run as the test's own user. Each of them uses an inode flag, which takes
    // privilege to set, so without it they are skipped in `meetsOddTarget`.
    const Identity root = Identity::Current;
    refused("user loading a directory", Directory, Load, ioCode::accessDenied);
    refused("user saving over a directory", Directory, Save, ioCode::accessDenied);
    refused("user loading a FIFO without hanging", Fifo, Load, ioCode::accessDenied);
    refused("user saving over a FIFO without hanging", Fifo, Save, ioCode::accessDenied);
    refused("user loading a socket", Socket, Load, ioCode::accessDenied);
    refused("user saving over a socket", Socket, Save, ioCode::accessDenied);
    refused("user loading a link to /dev/null", LinkToNull, Load, ioCode::accessDenied);
    refused("user saving through a link to /dev/null", LinkToNull, Save, ioCode::accessDenied);
    refused("user loading a link to /dev/zero without hanging", LinkToZero, Load,
            ioCode::accessDenied);
    refused("user saving through a link to /dev/zero", LinkToZero, Save, ioCode::accessDenied);
    refused("user loading a link cycle", LinkCycle, Load, ioCode::pathNotFound);
    refused("user saving a link cycle", LinkCycle, Save, ioCode::pathNotFound);
    refused("user loading in a deleted current directory", DeletedCurrentDirectory, Load,
            ioCode::pathNotFound);
    refused("user saving in a deleted current directory", DeletedCurrentDirectory, Save,
            ioCode::pathNotFound);
    refused("user saving over an own read-only profile in an own read-only directory",
            ReadOnlyDirectory, Save, ioCode::accessDenied);
    row("user loading from an own read-only directory", ReadOnlyDirectory, Load,
        Identity::Nobody, Outcome::Loaded);
    refused("user creating a profile in an own read-only directory",
            ReadOnlyDirectoryWithoutProfile, Save, ioCode::accessDenied);
    // Root passes over permission bits but not over inode flags, so both identities are to meet
    // the same outcomes: five rows each, ten in all.
    for (const Identity identity : {Identity::Nobody, root}) {
        const auto named = [&](const char* what) {
            return (identity == Identity::Nobody ? "user " : "root ") + std::string(what);
        };
        refused(named("saving over an immutable profile"), ImmutableProfile, Save,
                ioCode::accessDenied, identity);
        row(named("loading an immutable profile"), ImmutableProfile, Load, identity,
            Outcome::Loaded);
        refused(named("saving over an append-only profile"), AppendOnlyProfile, Save,
                ioCode::accessDenied, identity);
        row(named("saving in an immutable directory, rewriting in place"), ImmutableDirectory,
            Save, identity, Outcome::RewrittenInPlace);
        refused(named("creating a profile in an immutable directory"),
                ImmutableDirectoryWithoutProfile, Save, ioCode::accessDenied, identity);
    }
}

void OddTargetsTest::meetsOddTarget() {
    QFETCH(Target, target);
    QFETCH(Operation, operation);
    QFETCH(Identity, identity);
    QFETCH(Outcome, outcome);
    QFETCH(int, code);

    std::string cannot;
    prepare(target, cannot);
    // The skip comes before the failure check and before any operation runs: without its flag the
    // target would be an ordinary profile or directory, and the expected outcome would be wrong.
    if (!cannot.empty())
        QSKIP(cannot.c_str());
    if (QTest::currentTestFailed())
        return;
    // Taken once the target is complete, so that only what the operation does can make a
    // difference.
    const std::string before = snapshotOf(home());
    struct stat status {};
    ::lstat(profile().c_str(), &status);

    // The path from `profile()` is absolute and would miss the deleted directory, so that target
    // has its own runner.
    const int result = target == Target::DeletedCurrentDirectory
                           ? runInDeletedDirectory(identity, operation, home())
                           : runAs(identity, operation, profile());
    switch (outcome) {
    case Outcome::Refused:
        QCOMPARE(result, code);
        QCOMPARE(snapshotOf(home()), before);
        break;
    case Outcome::Loaded:
        // A load that went through but read another record gives -1 and fails here too.
        QCOMPARE(result, 0);
        QCOMPARE(snapshotOf(home()), before);
        break;
    // The bytes are meant to change, so the snapshot cannot be compared; the contents, the inode
    // and the names are checked one by one.
    case Outcome::RewrittenInPlace: {
        QCOMPARE(result, 0);
        QCOMPARE(vantor::test::fileBytes(profile()), vantor::formatProfile(newUser));
        struct stat after {};
        ::lstat(profile().c_str(), &after);
        // A save that renamed a new file into place would bring a new inode number; the same one
        // shows that the old file itself was rewritten.
        QCOMPARE(after.st_ino, status.st_ino);
        // No temporary file may be left beside the profile.
        QCOMPARE(vantor::test::directoryEntries(home()), std::vector<std::string>{"Users.txt"});
        break;
    }
    }
}

QTEST_APPLESS_MAIN(OddTargetsTest)
#include "oddTargetsTest.moc"
