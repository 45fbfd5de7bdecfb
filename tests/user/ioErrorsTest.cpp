// The codes and messages of failed loads and saves.

#include "ioErrors.h"

#include <QTest>

#include <cerrno>

using vantor::Transfer;

// Lets the enum be a column of the test table; the macro has to stand at global scope.
Q_DECLARE_METATYPE(vantor::Transfer)

class IoErrorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsOperatingSystemError_data();
    void mapsOperatingSystemError();
    void showsMessageForCode_data();
    void showsMessageForCode();
    void errorCarriesItsCodeAndMessage();
};

void IoErrorsTest::mapsOperatingSystemError_data() {
    QTest::addColumn<int>("osError");
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<bool>("directoryMissing");
    QTest::addColumn<int>("code");

    // The defaults describe a save into a directory that exists, so a row names only what differs
    // from that.
    const auto row = [](const char* name, int osError, int code,
                        Transfer transfer = Transfer::Writing, bool directoryMissing = false) {
        // Values go in by column order, which is not the lambda's parameter order: the expected
        // code comes last.
        QTest::newRow(name) << osError << transfer << directoryMissing << code;
    };
    // ENOENT alone does not tell a missing file from a missing directory. The caller supplies that
    // as a flag, which turns code 2 into 3 whether loading or saving.
    row("ENOENT, the directory exists", ENOENT, 2, Transfer::Reading);
    row("ENOENT, the directory exists, saving", ENOENT, 2);
    row("ENOENT, the directory is missing", ENOENT, 3, Transfer::Reading, true);
    row("ENOENT, the directory is missing, saving", ENOENT, 3, Transfer::Writing, true);
    row("ENOTDIR", ENOTDIR, 3);
    row("ENAMETOOLONG", ENAMETOOLONG, 3);
    row("ELOOP", ELOOP, 3);
    row("EMFILE", EMFILE, 4);
    row("ENFILE", ENFILE, 4);
    row("EACCES", EACCES, 5);
    row("EPERM", EPERM, 5);
    row("EROFS", EROFS, 5);
    row("EISDIR", EISDIR, 5);
    row("ENXIO, a socket or absent device", ENXIO, 5, Transfer::Reading);
    row("ETXTBSY", ETXTBSY, 32);
    row("EBUSY", EBUSY, 32);
    row("ENOSPC", ENOSPC, 112);
    row("EDQUOT", EDQUOT, 112);
    row("EFBIG", EFBIG, 112);
    // EIO is split by the direction of the transfer: 29 for writing and 30 for reading.
    row("EIO on write, flush or close", EIO, 29, Transfer::Writing);
    row("EIO on read", EIO, 30, Transfer::Reading);
    row("ENOMEM", ENOMEM, 8);
    row("anything else: EINVAL", EINVAL, 1117);
    row("anything else: EEXIST", EEXIST, 1117, Transfer::Reading);
    // On Linux ESRCH is number 3, which as a code means a bad path; the row shows that an unlisted
    // errno is not passed through as its own code.
    row("anything else: ESRCH, errno 3 raw", ESRCH, 1117);
}

void IoErrorsTest::mapsOperatingSystemError() {
    QFETCH(int, osError);
    QFETCH(Transfer, transfer);
    QFETCH(bool, directoryMissing);
    QFETCH(int, code);

    QCOMPARE(vantor::ioErrorCode(osError, transfer, directoryMissing), code);
}

void IoErrorsTest::showsMessageForCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("2") << 2 << "File not found";
    QTest::newRow("3") << 3 << "Μη αποδεκτό όνομα αρχείου";
    QTest::newRow("4") << 4 << "Too many open files";
    QTest::newRow("5") << 5 << "File access denied";
    QTest::newRow("106") << 106 << "Invalid numeric input";
    // From here on the codes have no text of their own, and the message is built from the number.
    QTest::newRow("8, no message of its own") << 8 << "I/O error 8";
    QTest::newRow("13") << 13 << "I/O error 13";
    QTest::newRow("29") << 29 << "I/O error 29";
    QTest::newRow("30") << 30 << "I/O error 30";
    QTest::newRow("32") << 32 << "I/O error 32";
    QTest::newRow("112") << 112 << "I/O error 112";
    QTest::newRow("1117") << 1117 << "I/O error 1117";
}

void IoErrorsTest::showsMessageForCode() {
    QFETCH(int, code);
    QFETCH(QString, message);

    // The message is compared as UTF-8, which matters for the Greek text of code 3.
    QCOMPARE(QString::fromStdString(vantor::ioErrorMessage(code)), message);
}

void IoErrorsTest::errorCarriesItsCodeAndMessage() {
    const vantor::EInOutError error(3);
    QCOMPARE(error.ErrorCode, 3);
    QCOMPARE(QString::fromUtf8(error.what()), QString("Μη αποδεκτό όνομα αρχείου"));
    // The error is built but never thrown here, so the address has to be set by construction
    // alone.
    QVERIFY(error.RaiseAddress != nullptr);
}

// Only plain functions and an exception class are tested, so no application object is made.
QTEST_APPLESS_MAIN(IoErrorsTest)
#include "ioErrorsTest.moc"
