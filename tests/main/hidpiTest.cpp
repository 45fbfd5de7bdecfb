// The main window and the info dialog on a screen of device pixel ratio 2: pictures drawn
// from device pixels, and the pointer hit-tested in half pixels by the edge rule.

#include "mainFixture.h"

#include "fInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace vantor;
using namespace vantor::testing;

namespace {

// Among the aligned 2 x 2 pixel blocks where the picture changes (the block differs from
// the next one to its right), the share whose four pixels are all the same: 1 for a
// picture drawn at half the resolution and doubled, far less for one drawn sharp. Flat
// areas, the same either way, do not count.
double doubledShare(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int changing = 0;
    int doubled = 0;
    for (int y = 0; y + 1 < rgb.height(); y += 2)
        for (int x = 0; x + 3 < rgb.width(); x += 2) {
            const QRgb corner = rgb.pixel(x, y);
            if (rgb.pixel(x + 2, y) == corner)
                continue;
            ++changing;
            doubled += rgb.pixel(x + 1, y) == corner && rgb.pixel(x, y + 1) == corner &&
                       rgb.pixel(x + 1, y + 1) == corner;
        }
    return changing ? double(doubled) / changing : 1.0;
}

// A pointer move to a window point given in fractions of a logical pixel, as the window
// system reports it on a screen of ratio 2.
void moveTo(QWindow& window, QPointF windowPos) {
    QMouseEvent move(QEvent::MouseMove, windowPos, window.mapToGlobal(windowPos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
}

} // namespace

class HidpiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenHasRatioTwo();
    void eyePictureIsSharp();
    void puzzlePictureIsSharp();
    void halfPixelEdges_data();
    void halfPixelEdges();
};

void HidpiTest::screenHasRatioTwo() {
    MainWindowFixture fixture;
    fixture.show();
    QCOMPARE(fixture.window().devicePixelRatio(), 2.0);
}

void HidpiTest::eyePictureIsSharp() {
    MainWindowFixture fixture;
    fixture.show();
    const QPixmap shot = fixture.window().centralWidget()->grab(QRect(312, 8, 321, 241));
    QCOMPARE(shot.size(), QSize(642, 482));
    const double share = doubledShare(shot.toImage());
    QVERIFY2(share < 0.5, qPrintable(QString::number(share)));
}

void HidpiTest::puzzlePictureIsSharp() {
    QImage shot;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* form = QApplication::activeModalWidget();
        QVERIFY(form);
        auto* picture = form->findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(picture);
        shot = picture->grab().toImage();
        form->close();
    });
    TfrmInfo::ShowInfo();
    QCOMPARE(shot.size(), QSize(194, 322));
    const double share = doubledShare(shot);
    QVERIFY2(share < 0.5, qPrintable(QString::number(share)));
}

void HidpiTest::halfPixelEdges_data() {
    QTest::addColumn<QPointF>("clientPos");
    QTest::addColumn<bool>("counted");
    // The small circle's square covers client x 416 to 488 and y 40 to 112, whole pixels:
    // a pixel's left and top halves lie in it when the pixel does.
    QTest::newRow("half a pixel left of the left edge") << QPointF(415.5, 76) << false;
    QTest::newRow("on the left edge") << QPointF(416, 76) << true;
    QTest::newRow("right half of the last column") << QPointF(488.5, 76) << true;
    QTest::newRow("on the right edge") << QPointF(489, 76) << false;
    QTest::newRow("half a pixel above the top edge") << QPointF(452, 39.5) << false;
    QTest::newRow("bottom half of the last row") << QPointF(452, 112.5) << true;
    QTest::newRow("on the bottom edge") << QPointF(452, 113) << false;
}

void HidpiTest::halfPixelEdges() {
    QFETCH(QPointF, clientPos);
    QFETCH(bool, counted);
    MainWindowFixture fixture;
    fixture.show();
    const std::int32_t before = fixture.window().User.MouseMove;
    moveTo(*fixture.window().windowHandle(), clientPos + fixture.windowPos(QPoint(0, 0)));
    QCOMPARE(fixture.window().User.MouseMove - before, counted ? 1 : 0);
}

QTEST_MAIN(HidpiTest)
#include "hidpiTest.moc"
