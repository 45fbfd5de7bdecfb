// The program under the limits a user or an administrator can set on its process: what
// the start-up prepares lets a save that meets a limit report it, and the program goes on.

#include "childProcess.h"
#include "processSetup.h"
#include "profileFormat.h"
#include "recordTesting.h"
#include "testFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

using vantor::TUser;
using vantor::test::makeUser;

namespace {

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

} // namespace

class ProcessLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveBeyondFileSizeLimitReportsDiskFull();
};

void ProcessLimitsTest::saveBeyondFileSizeLimitReportsDiskFull() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Users.txt";
    oldUser.SaveToFile(path);
    QCOMPARE(vantor::test::reportFromChild(false, [&] { return saveUnderFileSizeLimit(path); }),
             std::string());
}

QTEST_APPLESS_MAIN(ProcessLimitsTest)
#include "processLimitsTest.moc"
