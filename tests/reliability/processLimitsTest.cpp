// The program under the limits a user or an administrator can set on its process: what
// the start-up prepares lets a save that meets a limit report it in a box, and the program
// goes on.

#include "childProcess.h"
#include "desktop/messageBox.h"
#include "processSetup.h"
#include "profileFormat.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using vantor::TUser;
using vantor::test::makeUser;

namespace {

constexpr int ioCodeTooManyOpenFiles = 4;
const TUser oldUser = makeUser("old", "secret", {1, 2, 3, 4, 5, 6});
const TUser shortUser = makeUser("ann", "", {12, 3, 0, 1, 2, 7});
// Well past the limit below.
const TUser longUser = makeUser(std::string(16 << 10, 'n'), "", {12, 3, 0, 1, 2, 7});

std::string codeReport(const char* what, int code, int expected) {
    if (code == expected)
        return {};
    return std::string(what) + " raised " + std::to_string(code) + ", not " +
           std::to_string(expected);
}

// In the child, as the program runs after its start-up: a save past the file-size limit
// is refused with 112 and loses nothing; a save within it still works.
std::string saveUnderFileSizeLimit(const std::string& path) {
    vantor::prepareProcess();
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return std::string("setrlimit: ") + std::strerror(errno);
    const int refused = vantor::test::errorCodeOf([&] { longUser.SaveToFile(path); });
    if (std::string failure = codeReport("the long save", refused, 112); !failure.empty())
        return failure;
    if (vantor::test::fileBytes(path) != vantor::formatProfile(oldUser))
        return "the refused save changed the profile";
    const int saved = vantor::test::errorCodeOf([&] { shortUser.SaveToFile(path); });
    if (std::string failure = codeReport("the short save", saved, 0); !failure.empty())
        return failure;
    if (vantor::test::fileBytes(path) != vantor::formatProfile(shortUser))
        return "the short save wrote something else";
    return {};
}

// In the child, as the program runs after its start-up: with every descriptor in use, a
// save is refused with 4 and holds none back, and the box that reports it can open the
// descriptors a box needs.
// The soft limit on descriptors set to `limit`; false when it cannot be.
bool limitDescriptors(rlim_t limit) {
    rlimit limits{};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return false;
    limits.rlim_cur = limit;
    return ::setrlimit(RLIMIT_NOFILE, &limits) == 0;
}

// How many descriptors a message box, shown now, could open; at most `enough`.
int descriptorsForBox(int enough) {
    int opened = 0;
    const vantor::ui::ScopedMessageBoxHook box([&](const vantor::ui::MessageBoxRequest&) {
        for (int fd; opened < enough && (fd = ::open("/dev/null", O_RDONLY)) >= 0; ++opened)
            ::close(fd);
    });
    vantor::ui::showMessageBox(
        {QStringLiteral("Vantor"), QStringLiteral("Too many open files."), vantor::ui::MessageIcon::Error});
    return opened;
}

// In the child, as the program runs after its start-up: with every descriptor in use, a
// save is refused with 4 and holds none back, and the box that reports it can open the
// descriptors a box needs.
std::string saveWithoutDescriptors(const std::string& path) {
    vantor::prepareProcess();
    const int descriptors = vantor::test::openDescriptorCount();
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    // A sanitized build checks the error's type the first time by reading /proc, which
    // takes a descriptor: it has that look now, as a running program has long had.
    vantor::test::errorCodeOf([] { throw vantor::EInOutError(ioCodeTooManyOpenFiles); });
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    if (!limitDescriptors(rlim_t(lowestFree)))
        return std::string("setrlimit: ") + std::strerror(errno);
    const int refused = vantor::test::errorCodeOf([&] { shortUser.SaveToFile(path); });
    constexpr int enough = 4;
    const int forBox = descriptorsForBox(enough);
    limitDescriptors(before.rlim_cur);
    if (std::string failure = codeReport("the save", refused, ioCodeTooManyOpenFiles);
        !failure.empty())
        return failure;
    if (forBox < enough)
        return "the box could open " + std::to_string(forBox) + " descriptors";
    if (vantor::test::openDescriptorCount() != descriptors)
        return "the save or the box kept descriptors, or the reserve was not taken back";
    return {};
}

} // namespace

class ProcessLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveBeyondFileSizeLimitReportsDiskFull();
    void boxShowsWithoutFreeDescriptors();
};

void ProcessLimitsTest::saveBeyondFileSizeLimitReportsDiskFull() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    oldUser.SaveToFile(path);
    QCOMPARE(vantor::test::reportFromChild(false, [&] { return saveUnderFileSizeLimit(path); }),
             std::string());
}

void ProcessLimitsTest::boxShowsWithoutFreeDescriptors() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    oldUser.SaveToFile(path);
    QCOMPARE(vantor::test::reportFromChild(false, [&] { return saveWithoutDescriptors(path); }),
             std::string());
    QCOMPARE(vantor::test::fileBytes(path), vantor::formatProfile(oldUser));
}

QTEST_APPLESS_MAIN(ProcessLimitsTest)
#include "processLimitsTest.moc"
