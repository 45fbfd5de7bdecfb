// Saving where the system really refuses: a full disk, a file system out of inodes, a
// read-only file system, a file size limit. The disks are small tmpfs mounts made in a
// mount namespace of the test's own child, so nothing outside it sees them; where the
// machine allows no such namespace the cases are skipped, saying why.

#include "childProcess.h"
#include "profileFormat.h"
#include "profileStore.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::makeUser;
using Names = std::vector<std::string>;

namespace {

const TUser oldUser = makeUser("old", "secret", {1, 2, 3, 4, 5, 6});
const std::string oldBytes = vantor::formatProfile(oldUser);
// More than a page, so that no scrap of a block already in use could hold it.
const TUser newUser = makeUser(std::string(16 << 10, 'n'), "", {12, 3, 0, 1, 2, 7});

constexpr std::string_view skipMark = "skip: ";

std::string skip(const std::string& why) {
    return std::string(skipMark) + why;
}

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool writeText(const char* path, std::string_view text) {
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && ::write(file, text.data(), text.size()) == ssize_t(text.size());
    if (file >= 0)
        ::close(file);
    return written;
}

// Gives this process mounts of its own: root may; an ordinary user may where the kernel
// lets users have namespaces of their own, as root of one. Empty when it worked.
std::string enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        if (errno != EPERM)
            return skip(systemError("no mount namespaces"));
        const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
        const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return skip(systemError("no mount namespace for this user"));
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", uidMap) || !writeText("/proc/self/gid_map", gidMap))
            return skip(systemError("cannot map this user into its namespace"));
    }
    // Nothing mounted from here on may reach the namespace the test runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return skip(systemError("cannot make the mounts private"));
    return {};
}

std::string mountSmallDisk(const std::string& where, const std::string& options) {
    if (::mount("vantor-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return skip(systemError("cannot mount a tmpfs"));
    return {};
}

// Fills the disk at `where` with data until nothing more fits.
void fillWithData(const std::string& where) {
    const int filler = ::open((where + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
}

// Fills the disk at `where` with empty files until it has no inode left.
void fillWithFiles(const std::string& where) {
    for (int i = 0;; ++i) {
        const int file = ::open((where + "/f" + std::to_string(i)).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0)
            return;
        ::close(file);
    }
}

// The first thing in which a refused save differs from what it must do: raise `code`
// with its message, leave the old profile byte for byte and nothing else behind, close
// every descriptor. Empty when it does all that.
std::string refusedSave(const std::string& where, int code, const std::string& message) {
    const Names before = vantor::test::directoryEntries(where);
    const int descriptors = vantor::test::openDescriptorCount();
    try {
        newUser.SaveToFile(where + "/Users.txt");
        return "the save went through";
    } catch (const vantor::EInOutError& error) {
        if (error.ErrorCode != code || error.what() != message)
            return "the save raised " + std::to_string(error.ErrorCode) + " \"" + error.what() +
                   "\", not " + std::to_string(code) + " \"" + message + "\"";
    }
    if (vantor::test::fileBytes(where + "/Users.txt") != oldBytes)
        return "the old profile changed";
    if (vantor::test::directoryEntries(where) != before)
        return "the save left a file behind";
    if (vantor::test::openDescriptorCount() != descriptors)
        return "the save left a descriptor open";
    return {};
}

std::string savedAfterAll(const std::string& where) {
    const int code = vantor::test::errorCodeOf([&] { newUser.SaveToFile(where + "/Users.txt"); });
    if (code != 0)
        return "once there was room again, the save raised " + std::to_string(code);
    if (vantor::test::fileBytes(where + "/Users.txt") != vantor::formatProfile(newUser))
        return "once there was room again, the save wrote something else";
    return {};
}

enum class Refusal { NoSpace, NoInode, ReadOnlyFileSystem, FileSizeLimit };

std::string noSpace(const std::string& where) {
    std::string failure = mountSmallDisk(where, "size=64k,mode=0755");
    if (!failure.empty())
        return failure;
    vantor::test::writeFileBytes(where + "/Users.txt", oldBytes, 0640);
    fillWithData(where);
    failure = refusedSave(where, 112, "I/O error 112");
    if (!failure.empty())
        return failure;
    ::unlink((where + "/filler").c_str());
    return savedAfterAll(where);
}

std::string noInode(const std::string& where) {
    std::string failure = mountSmallDisk(where, "size=1m,nr_inodes=8,mode=0755");
    if (!failure.empty())
        return failure;
    vantor::test::writeFileBytes(where + "/Users.txt", oldBytes, 0640);
    fillWithFiles(where);
    failure = refusedSave(where, 112, "I/O error 112");
    if (!failure.empty())
        return failure;
    ::unlink((where + "/f0").c_str());
    return savedAfterAll(where);
}

std::string readOnlyFileSystem(const std::string& where) {
    std::string failure = mountSmallDisk(where, "size=1m,mode=0755");
    if (!failure.empty())
        return failure;
    vantor::test::writeFileBytes(where + "/Users.txt", oldBytes, 0640);
    if (::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return skip(systemError("cannot make the tmpfs read-only"));
    failure = refusedSave(where, 5, "File access denied");
    if (!failure.empty())
        return failure;
    TUser loaded;
    if (vantor::test::errorCodeOf([&] { loaded.LoadFromFile(where + "/Users.txt"); }) != 0 ||
        !(loaded == oldUser))
        return "the profile did not load from the read-only file system";
    return {};
}

// EFBIG for real: the process may write files of a few kilobytes only.
std::string fileSizeLimit(const std::string& where) {
    vantor::test::writeFileBytes(where + "/Users.txt", oldBytes, 0640);
    ::signal(SIGXFSZ, SIG_IGN); // else the first write past the limit kills the process
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return systemError("setrlimit");
    return refusedSave(where, 112, "I/O error 112");
}

std::string refusalIn(Refusal refusal, const std::string& where) {
    if (refusal == Refusal::FileSizeLimit)
        return fileSizeLimit(where);
    if (std::string failure = enterPrivateMounts(); !failure.empty())
        return failure;
    switch (refusal) {
    case Refusal::NoSpace:
        return noSpace(where);
    case Refusal::NoInode:
        return noInode(where);
    case Refusal::ReadOnlyFileSystem:
        return readOnlyFileSystem(where);
    case Refusal::FileSizeLimit:
        break;
    }
    return "unknown case";
}

} // namespace

Q_DECLARE_METATYPE(Refusal)

class RealFailuresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedSaveKeepsOldProfile_data();
    void refusedSaveKeepsOldProfile();
};

void RealFailuresTest::refusedSaveKeepsOldProfile_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("no space left on a real disk") << Refusal::NoSpace;
    QTest::newRow("no inode left on a real disk") << Refusal::NoInode;
    QTest::newRow("read-only file system") << Refusal::ReadOnlyFileSystem;
    QTest::newRow("file size limit of the process") << Refusal::FileSizeLimit;
}

void RealFailuresTest::refusedSaveKeepsOldProfile() {
    QFETCH(Refusal, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string where = dir.path().toStdString();
    const std::string report =
        vantor::test::reportFromChild(false, [&] { return refusalIn(refusal, where); });
    if (report.starts_with(skipMark))
        QSKIP(report.c_str());
    QCOMPARE(report, std::string());
}

QTEST_APPLESS_MAIN(RealFailuresTest)
#include "realFailuresTest.moc"
