// Saving where another real account on the machine has a hand in things: that account's
// files in a shared folder, its locks on the profile, and who the profile's access control
// list lets read it. Each case makes a throwaway account of its own (as root; skipped
// otherwise, with the reason) and removes it again, whatever the case did.

#include "ioErrors.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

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

QTEST_APPLESS_MAIN(OtherAccountsTest)
#include "otherAccountsTest.moc"
