// The frame drawn in place of Qt's on a fixed-size window, without a compositor: where the
// client area sits inside it, and which presses and releases of the mouse close or
// minimise the window. How it looks and moves beside Qt's own frame is compared on real
// compositors (tests/e2e/test_drawn_frame.py).

#include "desktop/drawnFrame.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace vantor::ui;

namespace {

// With the frame's borders this gives the outer size below: 501 + 2 * 3 = 507 wide and 30 + 215 +
// 3 = 248 high.
constexpr QSize client{501, 215};
// Qt's frame round that client area: 3 px borders and a 30 px title bar.
constexpr QSize outer{507, 248};
// Points of the frame, from its top-left corner.
constexpr QPoint closeBoxMiddle{490, 15}, minimiseBoxMiddle{444, 15}, maximiseBoxMiddle{467, 15},
    titleBar{150, 15};

// Members are initialised in the order they are declared, so the dialog exists before the frame
// and the spy that are built on it.
struct FramedDialog {
    // Title bar, minimise and close are asked for, maximise is not; the gestures rely on this
    // where they click between the two boxes and expect nothing.
    QDialog dialog{nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint};
    DrawnFrame* frame = new DrawnFrame(dialog, client);
    // QDialog emits finished when it is closed, so the number of entries tells whether a gesture
    // closed it.
    QSignalSpy finished{&dialog, &QDialog::finished};

    // The dialog has to be shown before gestures() asks for its window handle, which does not
    // exist until then.
    FramedDialog() {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
};

} // namespace

class DrawnFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clientAreaInsideQtsFrame();
    void contentsSitOnTheClientArea();
    void elsewhereTheWindowIsItsOwnClientArea();
    void gestures_data();
    void gestures();
};

void DrawnFrameTest::clientAreaInsideQtsFrame() {
    FramedDialog framed;
    QCOMPARE(framed.dialog.size(), outer);
    // Equal minimum and maximum sizes are what fix the size, and they must count the frame in,
    // since it is now drawn inside the window.
    QCOMPARE(framed.dialog.minimumSize(), outer);
    QCOMPARE(framed.dialog.maximumSize(), outer);
    // The dialog was created with a title bar and buttons; the drawn frame must have taken Qt's
    // frame away without changing the window's type.
    QVERIFY(framed.dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(framed.dialog.windowType(), Qt::Dialog);
    QCOMPARE(framed.frame->geometry(), QRect(QPoint(0, 0), outer));
    QCOMPARE(framed.frame->client().geometry(), QRect(QPoint(3, 30), client));
}

void DrawnFrameTest::contentsSitOnTheClientArea() {
    FramedDialog framed;
    auto* button = new QPushButton(&framed.frame->client());
    button->setGeometry(412, 180, 75, 25);
    // A child added to a window that is already visible stays hidden until it is shown.
    button->show();
    // The client area starts at (3, 30), so 412 + 3 = 415 and 180 + 30 = 210.
    QCOMPARE(button->mapTo(&framed.dialog, QPoint(0, 0)), QPoint(415, 210));
}

void DrawnFrameTest::elsewhereTheWindowIsItsOwnClientArea() {
    QDialog dialog;
    // Compares addresses: the client area handed back is the dialog itself, not a widget inside
    // it, and the limits below are therefore the bare client size.
    QCOMPARE(&fixedSizeClientArea(dialog, client), &dialog);
    QCOMPARE(dialog.minimumSize(), client);
    QCOMPARE(dialog.maximumSize(), client);
    QVERIFY(dialog.findChildren<DrawnFrame*>().isEmpty());
}

// A box acts when the left button, pressed on it, is released on it.
void DrawnFrameTest::gestures_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("minimised");
    // clang-format off
    QTest::newRow("click on the close box") << Qt::LeftButton << closeBoxMiddle << closeBoxMiddle << true << false;
    // The close box covers x 481 to 499 and y 6 to 24, both ends included, with its middle at
    // (490, 15). This row and the next three press its corner pixels and the first pixels beyond
    // its right and lower edges.
    QTest::newRow("its top-left pixel") << Qt::LeftButton << QPoint(481, 6) << QPoint(481, 6) << true << false;
    QTest::newRow("its bottom-right pixel") << Qt::LeftButton << QPoint(499, 24) << QPoint(499, 24) << true << false;
    QTest::newRow("right of it") << Qt::LeftButton << QPoint(500, 15) << QPoint(500, 15) << false << false;
    QTest::newRow("below it") << Qt::LeftButton << QPoint(490, 25) << QPoint(490, 25) << false << false;
    // Press and release need not meet at one point, they need only both lie on the box.
    QTest::newRow("released elsewhere on it") << Qt::LeftButton << QPoint(483, 8) << QPoint(497, 22) << true << false;
    QTest::newRow("released off it") << Qt::LeftButton << closeBoxMiddle << titleBar << false << false;
    QTest::newRow("pressed off it") << Qt::LeftButton << titleBar << closeBoxMiddle << false << false;
    QTest::newRow("from the minimise box") << Qt::LeftButton << minimiseBoxMiddle << closeBoxMiddle << false << false;
    QTest::newRow("right button") << Qt::RightButton << closeBoxMiddle << closeBoxMiddle << false << false;
    QTest::newRow("middle button") << Qt::MiddleButton << closeBoxMiddle << closeBoxMiddle << false << false;
    QTest::newRow("click on the minimise box") << Qt::LeftButton << minimiseBoxMiddle << minimiseBoxMiddle << false << true;
    // x 435 is the first column of the minimise box and 434 the last one outside it.
    QTest::newRow("its left edge") << Qt::LeftButton << QPoint(435, 15) << QPoint(435, 15) << false << true;
    QTest::newRow("left of it") << Qt::LeftButton << QPoint(434, 15) << QPoint(434, 15) << false << false;
    QTest::newRow("towards the close box") << Qt::LeftButton << minimiseBoxMiddle << closeBoxMiddle << false << false;
    QTest::newRow("where Qt has a maximise box") << Qt::LeftButton << maximiseBoxMiddle << maximiseBoxMiddle << false << false;
    QTest::newRow("the title bar") << Qt::LeftButton << titleBar << titleBar << false << false;
    // clang-format on
}

void DrawnFrameTest::gestures() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, closed);
    QFETCH(bool, minimised);
    FramedDialog framed;
    QWindow* window = framed.dialog.windowHandle();
    // The events go to the native window, not to a widget, so Qt itself finds the receiver.
    // Positions count from the window's corner, which is the frame's corner too, as the window has
    // no other frame.
    QTest::mousePress(window, button, {}, press);
    // Moves with the button still held, as a real mouse would on its way to the point of release.
    QTest::mouseMove(window, release);
    QTest::mouseRelease(window, button, {}, release);
    // Both outcomes are checked for every gesture, so a click on the close box that also
    // minimised, or the reverse, fails.
    QCOMPARE(framed.finished.size(), closed ? 1 : 0);
    QCOMPARE(framed.dialog.isMinimized(), minimised);
}

QTEST_MAIN(DrawnFrameTest)
#include "drawnFrameTest.moc"
