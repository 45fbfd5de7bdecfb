// The box that tells the user the program cannot start.

#include "startupError.h"

#include "desktop/messageBox.h"
#include "uUser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

using namespace vantor;

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ioErrorBox();
    void messageWithItsOwnFullStop();
    void invalidNumberBox();
    void codeForTheLauncher();
};

namespace {

ui::MessageBoxRequest boxFor(const std::exception& error) {
    std::vector<ui::MessageBoxRequest> boxes;
    ui::ScopedMessageBoxHook hook([&](const ui::MessageBoxRequest& box) { boxes.push_back(box); });
    reportStartupError(error);
    // QVERIFY cannot stand here, since it returns without a value on failure. Going on with no box
    // would call front() on an empty vector.
    if (boxes.size() != 1)
        qFatal("expected one box");
    return boxes.front();
}

QString module() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

} // namespace

void StartupTest::ioErrorBox() {
    const EInOutError error(2);
    const ui::MessageBoxRequest box = boxFor(error);
    QCOMPARE(box.caption, QStringLiteral("Application Error"));
    QCOMPARE(box.icon, ui::MessageIcon::Stop);
    // The module name is escaped because a dot in it would otherwise match any character.
    const QRegularExpression form(QStringLiteral("^Exception EInOutError in module %1 at ([0-9A-F]{8})\\.\\r\\nFile not found\\.\\r\\n$")
                                      .arg(QRegularExpression::escape(module())));
    const QRegularExpressionMatch match = form.match(box.text);
    QVERIFY2(match.hasMatch(), qPrintable(box.text));
    // The address is where the error was raised, relative to where this executable is loaded.
    Dl_info info{};
    QVERIFY(dladdr(error.RaiseAddress, &info));
    const auto offset = reinterpret_cast<std::uintptr_t>(error.RaiseAddress) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    QCOMPARE(match.captured(1).toULongLong(nullptr, 16), static_cast<qulonglong>(offset));
    // An offset into the module stays below the size of its file, while a raw address in memory
    // would normally be far above it.
    QVERIFY(offset < static_cast<std::uintptr_t>(QFileInfo(QCoreApplication::applicationFilePath()).size()));
}

void StartupTest::messageWithItsOwnFullStop() {
    const ui::MessageBoxRequest box = boxFor(std::runtime_error("Not enough memory."));
    // An exception that carries no raise address shows eight zeros, and a message that ends in a
    // full stop gets no second one.
    QVERIFY2(box.text.endsWith(QStringLiteral(" at 00000000.\r\nNot enough memory.\r\n")), qPrintable(box.text));
    QVERIFY(box.text.startsWith(QStringLiteral("Exception runtime_error in module ")));
}

void StartupTest::invalidNumberBox() {
    const ui::MessageBoxRequest box = boxFor(EInOutError(106));
    QVERIFY2(box.text.endsWith(QStringLiteral(".\r\nInvalid numeric input.\r\n")), qPrintable(box.text));
}

// The launcher that names a descriptor gets the code of an I/O error, and nothing for
// any other error; one that names none, or garbage, gets nothing.
void StartupTest::codeForTheLauncher() {
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    for (const QByteArray& named : {QByteArray::number(ends[1]), QByteArray::number(ends[1]) + "x", QByteArray("")}) {
        qputenv("VANTOR_REPORT_FD", named);
        boxFor(EInOutError(8));
        boxFor(std::runtime_error("Not an I/O error"));
    }
    qunsetenv("VANTOR_REPORT_FD");
    boxFor(EInOutError(106));
    ::close(ends[1]);
    char reported[64];
    const ssize_t size = ::read(ends[0], reported, sizeof reported);
    ::close(ends[0]);
    QCOMPARE(QByteArray(reported, static_cast<int>(size)), QByteArray("8\n"));
}

QTEST_MAIN(StartupTest)
#include "startupTest.moc"
