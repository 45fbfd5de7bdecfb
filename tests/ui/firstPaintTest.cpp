// Work put off until a window's first frame is on screen.

#include "desktop/firstPaint.h"

#include <QTest>

using vantor::ui::afterFirstPaint;

namespace {

// Remembers whether it had been painted when the work ran.
class Window : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class FirstPaintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnceAfterTheFirstPaint();
    void aWindowGoneUnpaintedRunsNothing();
};

void FirstPaintTest::runsOnceAfterTheFirstPaint() {
    Window window;
    window.resize(80, 40);
    int runs = 0;
    int paintsSeen = -1;
    afterFirstPaint(window, [&] {
        ++runs;
        paintsSeen = window.paints;
    });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0); // not before the window is shown and painted
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    QVERIFY(paintsSeen >= 1);
    window.update();
    QTRY_VERIFY(window.paints > paintsSeen);
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void FirstPaintTest::aWindowGoneUnpaintedRunsNothing() {
    int runs = 0;
    {
        Window window;
        afterFirstPaint(window, [&] { ++runs; });
    }
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);
}

QTEST_MAIN(FirstPaintTest)
#include "firstPaintTest.moc"
