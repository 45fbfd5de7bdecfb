// Saving where another real account on the machine has a hand in things: that account's
// files in a shared folder, its locks on the profile, and who the profile's access control
// list lets read it. Each case makes a throwaway account of its own (as root; skipped
// otherwise, with the reason) and removes it again, whatever the case did.

#include "faultInjection.h"
#include "ioErrors.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::errorCodeOf;
using vantor::test::fileBytes;
using vantor::test::makeUser;
using vantor::test::ThrowawayAccount;
namespace ioCode = vantor::ioCode;

namespace {

const TUser victim = makeUser("victim", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", {1, 2, 3, 4, 5, 6});
const std::string victimBytes =
    "victim\r\n$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
const std::string othersBytes = "the other account's own file\n";

struct stat statusOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        status.st_ino = 0;
    return status;
}

int save(const std::string& path) {
    return errorCodeOf([&] { victim.SaveToFile(path); });
}

// Who saves: root itself, whose rename the sticky folder allows, or `nobody`, whose rename
// it refuses, so that the save would rewrite the file in place.
enum class Saver { Root, OrdinaryUser };
// Whose file stands under the profile's name in the folder.
enum class Owner { OtherAccount, Saver, FolderOwner };

} // namespace

Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Owner)

class OtherAccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void savesNeverWriteOthersFilesInSharedFolders_data();
    void savesNeverWriteOthersFilesInSharedFolders();
    void keepsAccessControlList_data();
    void keepsAccessControlList();
    void grantsNoMoreWhereListCannotBeCopied();
    void folderDefaultsGrantNothingTheOldFileDidNot();
    void turnsNeverTakenInAFolderAnotherAccountMade_data();
    void turnsNeverTakenInAFolderAnotherAccountMade();

private:
    std::string path(const std::string& name) const { return dir_->path().toStdString() + "/" + name; }

    std::optional<QTemporaryDir> dir_;
};

void OtherAccountsTest::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
    QVERIFY(::chmod(dir_->path().toUtf8().constData(), 0755) == 0);
}

void OtherAccountsTest::savesNeverWriteOthersFilesInSharedFolders_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<int>("code");

    // The folder belongs to root, as /tmp does.
    using enum Saver;
    using enum Owner;
    QTest::newRow("sticky shared folder, another account's file, root saving")
        << 01777 << Root << OtherAccount << ioCode::accessDenied;
    QTest::newRow("sticky shared folder, another account's file, a user saving")
        << 01777 << OrdinaryUser << OtherAccount << ioCode::accessDenied;
    QTest::newRow("sticky shared folder, own file") << 01777 << OrdinaryUser << Saver << 0;
    QTest::newRow("sticky shared folder, the folder owner's file")
        << 01777 << OrdinaryUser << FolderOwner << 0;
    QTest::newRow("shared folder, not sticky, another account's file")
        << 0777 << Root << OtherAccount << 0;
}

void OtherAccountsTest::savesNeverWriteOthersFilesInSharedFolders() {
    QFETCH(int, folderMode);
    QFETCH(Saver, saver);
    QFETCH(Owner, owner);
    QFETCH(int, code);
    const ThrowawayAccount other;
    if (!other.made())
        QSKIP(other.why().c_str());

    const std::string folder = path("shared");
    QVERIFY(::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), mode_t(folderMode)) == 0);
    const std::string profile = folder + "/Users.txt";
    QVERIFY(vantor::test::writeFileBytes(profile, othersBytes, 0666));
    const uid_t ordinaryUser = vantor::test::nobodyUid();
    const uid_t fileOwner = owner == Owner::OtherAccount ? other.uid()
                            : owner == Owner::FolderOwner || saver == Saver::Root ? 0
                                                                                  : ordinaryUser;
    QVERIFY(::chown(profile.c_str(), fileOwner, fileOwner == other.uid() ? other.gid() : 0) == 0);
    const struct stat before = statusOf(profile);

    const int saved = saver == Saver::Root
                          ? save(profile)
                          : vantor::test::runInChild(vantor::test::Identity::Nobody,
                                                     [&] { return save(profile); });
    QCOMPARE(saved, code);
    if (code == 0) {
        QCOMPARE(fileBytes(profile), victimBytes);
        return;
    }
    QCOMPARE(fileBytes(profile), othersBytes);
    const struct stat after = statusOf(profile);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, other.uid());
    QCOMPARE(vantor::test::directoryEntries(folder), std::vector<std::string>{"Users.txt"});
}

namespace {

// Runs setfacl or getfacl with `arguments` (words without blanks or quotes) on `path`;
// its output, or nothing when it failed.
std::optional<std::string> aclTool(const std::string& arguments, const std::string& path) {
    std::FILE* pipe = ::popen((arguments + " '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char block[512];
    while (const std::size_t got = std::fread(block, 1, sizeof block, pipe))
        output.append(block, got);
    return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

// Whether the account may read the file at `path`, as the kernel decides.
bool mayRead(const ThrowawayAccount& account, const std::string& path) {
    return vantor::test::runInChildAs(account.uid(), account.gid(),
                                      [&] { return ::access(path.c_str(), R_OK) == 0; }) == 1;
}

} // namespace

void OtherAccountsTest::keepsAccessControlList_data() {
    QTest::addColumn<std::string>("entries"); // for the other account, as setfacl takes them
    QTest::addColumn<bool>("readable");      // by the other account
    QTest::addColumn<int>("mode");

    // The group and others could read the file by its mode; an entry denies the account.
    QTest::newRow("an entry denying another account") << std::string("---") << false << 0644;
    QTest::newRow("an entry letting another account read") << std::string("r--") << true << 0600;
}

void OtherAccountsTest::keepsAccessControlList() {
    QFETCH(std::string, entries);
    QFETCH(bool, readable);
    QFETCH(int, mode);
    const ThrowawayAccount other;
    if (!other.made())
        QSKIP(other.why().c_str());
    const std::string profile = path("Users.txt");
    QVERIFY(vantor::test::writeFileBytes(profile, othersBytes, mode_t(mode)));
    QVERIFY(aclTool("setfacl -m u:" + other.name() + ":" + entries, profile));
    const auto listBefore = aclTool("getfacl -cn", profile);
    QVERIFY(listBefore);
    QCOMPARE(mayRead(other, profile), readable);

    QCOMPARE(save(profile), 0);
    QCOMPARE(fileBytes(profile), victimBytes);
    QCOMPARE(aclTool("getfacl -cn", profile), listBefore);
    QCOMPARE(mayRead(other, profile), readable);
}

// An access control list the new file cannot be given (the file system takes none, or has
// no room for it): the new file's group gets nothing, since the old file's group bits were
// the list's mask, which its entries for other accounts needed.
void OtherAccountsTest::grantsNoMoreWhereListCannotBeCopied() {
    const ThrowawayAccount other;
    if (!other.made())
        QSKIP(other.why().c_str());
    const std::string profile = path("Users.txt");
    QVERIFY(vantor::test::writeFileBytes(profile, othersBytes, 0600));
    // The account's group owns the file but gets nothing; an entry lets someone else read.
    QVERIFY(::chown(profile.c_str(), 0, other.gid()) == 0);
    QVERIFY(aclTool("setfacl -m g::---,u:nobody:r--", profile));
    QCOMPARE(statusOf(profile).st_mode & 0777, 0640u); // the mask shows as the group bits
    QVERIFY(!mayRead(other, profile));

    int code = 0;
    {
        vantor::test::FaultInjector faults;
        faults.failAt(vantor::test::SysCall::SetXattr, 1, ENOSPC);
        code = save(profile);
    }
    QCOMPARE(code, 0);
    QCOMPARE(fileBytes(profile), victimBytes);
    QVERIFY(!mayRead(other, profile));
    QCOMPARE(statusOf(profile).st_mode & 0777, 0600u);
}

// A folder whose default list would let another account read every new file: the new
// profile keeps the old one's permissions, which did not.
void OtherAccountsTest::folderDefaultsGrantNothingTheOldFileDidNot() {
    const ThrowawayAccount other;
    if (!other.made())
        QSKIP(other.why().c_str());
    const std::string profile = path("Users.txt");
    QVERIFY(vantor::test::writeFileBytes(profile, othersBytes, 0600));
    QVERIFY(aclTool("setfacl -d -m u:" + other.name() + ":rw-", dir_->path().toStdString()));

    QCOMPARE(save(profile), 0);
    QCOMPARE(fileBytes(profile), victimBytes);
    QVERIFY(!mayRead(other, profile));
    QCOMPARE(aclTool("getfacl -cn", profile), std::optional<std::string>("user::rw-\ngroup::---\nother::---\n\n"));
}

// A user whose session gives no runtime folder takes turns in /tmp/vantor-<uid>; another
// account that made that name first, as a folder of its own or a link to one, gets no
// lock file of the user's there, and the user's save is refused rather than left to
// take turns where that account could hold them up.
void OtherAccountsTest::turnsNeverTakenInAFolderAnotherAccountMade_data() {
    QTest::addColumn<bool>("asLink");
    QTest::newRow("a folder of the other account's") << false;
    QTest::newRow("a link to a folder of the other account's") << true;
}

void OtherAccountsTest::turnsNeverTakenInAFolderAnotherAccountMade() {
    QFETCH(bool, asLink);
    ThrowawayAccount user;
    if (!user.made())
        QSKIP(user.why().c_str());
    ThrowawayAccount other;
    if (!other.made())
        QSKIP(other.why().c_str());
    const std::string folder = dir_->path().toStdString();
    QVERIFY(::chown(folder.c_str(), user.uid(), user.gid()) == 0);
    const std::string profile = folder + "/Users.txt";
    const std::string squatted = "/tmp/vantor-" + std::to_string(user.uid());
    const std::string othersFolder = folder + "-others";
    const std::string made = asLink ? othersFolder : squatted;
    QVERIFY(::mkdir(made.c_str(), 0777) == 0 && ::chmod(made.c_str(), 0777) == 0);
    QVERIFY(::chown(made.c_str(), other.uid(), other.gid()) == 0);
    if (asLink)
        QVERIFY(::symlink(othersFolder.c_str(), squatted.c_str()) == 0 &&
                ::lchown(squatted.c_str(), other.uid(), other.gid()) == 0);

    const int code = vantor::test::runInChildAs(user.uid(), user.gid(), [&] {
        ::unsetenv("XDG_RUNTIME_DIR");
        return save(profile);
    });
    const std::vector<std::string> left = vantor::test::directoryEntries(made);
    ::unlink(squatted.c_str());
    ::rmdir(made.c_str());

    QCOMPARE(code, ioCode::accessDenied);
    QCOMPARE(left, std::vector<std::string>());
    QCOMPARE(statusOf(profile).st_ino, ino_t(0));
}

QTEST_APPLESS_MAIN(OtherAccountsTest)
#include "otherAccountsTest.moc"
