// Showing a dialog again and again keeps nothing: after the first few showings have filled
// the caches that serve every showing alike, the heap in use stays where it was.

#include "mainFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <malloc.h>

using namespace vantor;
using namespace vantor::testing;

namespace {

constexpr int warmUpShowings = 20;
constexpr int measuredShowings = 50;
// A showing that leaves what it drew in the style's cache (a button's bevel) keeps some
// 8 KiB; the allocator's own bookkeeping wanders by a few hundred bytes at most.
constexpr double allowedBytesPerShowing = 1024;

std::size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// One showing, painted as a user sees it, then closed.
void showOnce(MainWindowFixture& fixture, const QString& opener) {
    QTimer::singleShot(0, &fixture.window(), [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            qFatal("no dialog opened");
        if (!QTest::qWaitForWindowExposed(dialog))
            qFatal("the dialog was not shown");
        dialog->repaint();
        dialog->close();
    });
    fixture.window().findChild<QAction*>(opener)->trigger();
}

} // namespace

class DialogMemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showingsKeepNothing_data();
    void showingsKeepNothing();
};

void DialogMemoryTest::showingsKeepNothing_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("info dialog") << "miAbout";
    QTest::newRow("advice dialog") << "actAdvice";
}

void DialogMemoryTest::showingsKeepNothing() {
    QFETCH(QString, opener);
    MainWindowFixture fixture;
    fixture.show();
    for (int i = 0; i < warmUpShowings; ++i)
        showOnce(fixture, opener);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t before = heapInUse();
    for (int i = 0; i < measuredShowings; ++i)
        showOnce(fixture, opener);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double perShowing = (double(heapInUse()) - double(before)) / measuredShowings;
    QVERIFY2(perShowing < allowedBytesPerShowing,
             qPrintable(QStringLiteral("%1 bytes kept per showing").arg(perShowing, 0, 'f', 0)));
}

QTEST_MAIN(DialogMemoryTest)
#include "dialogMemoryTest.moc"
