// Our layer over Qt: the rules it adds to Qt's own behaviour.

#include "desktop/application.h"
#include "desktop/errors.h"
#include "desktop/framePacer.h"
#include "desktop/messageBox.h"
#include "events/keys.h"
#include "events/tickTimer.h"
#include "forms/design.h"
#include "uUser.h"
#include "windowless/jpeg.h"
#include "windowless/windowless.h"

#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace vantor;
using namespace vantor::ui;

namespace {

// Throws from inside Qt's event delivery, as a handler without a guard would.
class ThrowingObject : public QObject {
public:
    // Throws only for QEvent::User, which the test sends itself. Other events keep QObject's
    // handling, so an unrelated event reaching the object cannot set off the exception.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Escaped from a handler");
        return QObject::event(event);
    }
};

// Remembers which change its last paint showed.
class PaintRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int change = 0;
    // Starts at -1, which no value of change takes, so a recorder that was never painted cannot
    // pass for one showing change 0.
    int painted = -1;
    int paints = 0;

protected:
    // Copies change at the moment of painting, so painted lags behind change while an update is
    // still waiting for its paint.
    void paintEvent(QPaintEvent*) override {
        painted = change;
        ++paints;
    }
};

} // namespace

// QTest::qExec runs the private slots as test functions and pairs each with the slot of the same
// name plus _data, calling the test once per row. The names must therefore stay in step. A failed
// QVERIFY or QCOMPARE returns from the current function, so the checks after it are skipped for
// that row.
class UiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void title_data();
    void title();
    void keyCodes_data();
    void keyCodes();
    void errorBoxText_data();
    void errorBoxText();
    void errorClassNames();
    void guardReportsAndReturns();
    void lastNetReportsAfterTheEvent();
    void moveCompressionIsOff();
    void designScale_data();
    void designScale();
    void substitutedFontsCoverGreek();
    void jpegDecoding();
    void jpegDecodesAtTheCoveringScale_data();
    void jpegDecodesAtTheCoveringScale();
    void pictureFollowsTheDeviceRatio();
    void preciseTimerTicks();
    void framePacerPaintsTheLastChangeOncePerFrame();
    void widgetsAboveControlsTakeTheMouse_data();
    void widgetsAboveControlsTakeTheMouse();
};

void UiTest::title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << "/usr/bin/vantor" << "vantor";
    QTest::newRow("extension dropped, rest lower-cased") << "C:/Tools/SomeTool.exe" << "Sometool";
    // Cutting at the last dot would leave "My.Prog", so this row tells the two rules apart.
    QTest::newRow("cut at the first dot") << "/opt/My.Prog.exe" << "My";
    QTest::newRow("first character kept as it is") << "/bin/vANTOR" << "vantor";
    QTest::newRow("upper-case name") << "VANTOR" << "Vantor";
    QTest::newRow("dots in the directory do not count") << "/home/a.b/prog" << "prog";
    // The first dot is the first character here, so nothing is left and the title is empty.
    QTest::newRow("name starting with a dot") << "/x/.hidden" << "";
}

void UiTest::title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(titleFromExecutablePath(path), title);
}

void UiTest::keyCodes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 8;
    QTest::newRow("Return") << int(Qt::Key_Return) << 13;
    // Qt has separate keys for Return and keypad Enter; both must give 13, so a handler needs to
    // check one code only.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 13;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 27;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 46;
    QTest::newRow("F1") << int(Qt::Key_F1) << 112;
    // 0 stands for a key without a code. F1 next to it has one, so the function keys are not
    // mapped as a range.
    QTest::newRow("F2 means nothing") << int(Qt::Key_F2) << 0;
    QTest::newRow("a letter means nothing") << int(Qt::Key_A) << 0;
}

void UiTest::keyCodes() {
    QFETCH(int, key);
    QFETCH(int, code);
    // Each key is tried bare, with Shift, and with Ctrl and Alt together, because the code must
    // depend on the key alone.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::ControlModifier | Qt::AltModifier}) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCOMPARE(int(keyCode(event)), code);
    }
}

void UiTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << "File not found" << "File not found.";
    QTest::newRow("full stop kept") << "Done." << "Done.";
    QTest::newRow("empty message") << "" << ".";
    QTest::newRow("Greek message") << "Μη αποδεκτό όνομα αρχείου" << "Μη αποδεκτό όνομα αρχείου.";
}

void UiTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    // The ui:: is needed: inside this member function a plain errorBoxText would find the test
    // slot of the same name, which takes no arguments. toStdString gives UTF-8, so the Greek row
    // also checks that the exception's text is read back as UTF-8.
    QCOMPARE(ui::errorBoxText(std::runtime_error(message.toStdString())), text);
}

void UiTest::errorClassNames() {
    QCOMPARE(errorClassName(EInOutError(2)), std::string("EInOutError"));
    QCOMPARE(errorClassName(EOutOfResources()), std::string("EOutOfResources"));
    // A standard exception is named without its std:: prefix, just like the program's own classes.
    QCOMPARE(errorClassName(std::runtime_error("x")), std::string("runtime_error"));
}

void UiTest::guardReportsAndReturns() {
    std::vector<MessageBoxRequest> boxes;
    // The hook receives each request, so the test can look at the boxes afterwards. boxes is
    // declared first and so outlives the hook that writes to it.
    ScopedMessageBoxHook hook([&](const MessageBoxRequest& box) { boxes.push_back(box); });
    bool after = false;
    guarded([] { throw EInOutError(5); });
    // Runs after a guarded failure, so after becomes true only if the first call returned
    // normally. It throws nothing and must add no box, which is why two boxes are expected from
    // three calls.
    guarded([&] { after = true; });
    // An int is not a std::exception and carries no message, so the guard has to fall back on its
    // general text.
    guarded([] { throw 42; });
    QVERIFY(after);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[0].caption, applicationTitle());
    QCOMPARE(boxes[0].text, QStringLiteral("File access denied."));
    QCOMPARE(boxes[0].icon, MessageIcon::Error);
    QCOMPARE(boxes[1].text, QStringLiteral("Unknown error."));
}

void UiTest::lastNetReportsAfterTheEvent() {
    std::vector<MessageBoxRequest> boxes;
    ScopedMessageBoxHook hook([&](const MessageBoxRequest& box) { boxes.push_back(box); });
    ThrowingObject target;
    QEvent event(QEvent::User);
    // sendEvent delivers directly, within this call. The exception must be caught on the way back,
    // or it would leave the test here; the event must still count as handled, hence the true
    // result.
    QVERIFY(QCoreApplication::sendEvent(&target, &event));
    QVERIFY(boxes.empty()); // not while the event is still being delivered
    // Keeps the event loop running until the box arrives, since the report is made only after
    // delivery has finished.
    QTRY_COMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].text, QStringLiteral("Escaped from a handler."));
}

void UiTest::moveCompressionIsOff() {
    // main sets this attribute before it builds the application object, so finding it off shows
    // that something cleared it since.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

void UiTest::designScale_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("scaled");
    QTest::newRow("designed dpi") << 96 << 653 << 653;
    QTest::newRow("125 percent") << 120 << 11 << 14; // 13.75
    QTest::newRow("150 percent") << 144 << 405 << 608; // 607.5 rounds up
    // -5 * 144 / 96 is -7.5, which becomes -8. Rounding halves upwards would give -7.
    QTest::newRow("negative rounds away from zero") << 144 << -5 << -8;
}

void UiTest::designScale() {
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    QFETCH(int, scaled);
    QCOMPARE(DesignScale(dpi)(pixels), scaled);
}

void UiTest::substitutedFontsCoverGreek() {
    for (const char* family : {"MS Sans Serif", "Garamond"}) {
        const QFont font = designFont(QString::fromLatin1(family), 11, true);
        QCOMPARE(font.pixelSize(), 11);
        QVERIFY(font.bold());
        // The family is passed as the failure message, because the loop has no row name to tell
        // which font lacks the letter.
        QVERIFY2(QFontMetrics(font).inFont(QChar(0x03A9)), family); // capital omega
    }
}

void UiTest::jpegDecoding() {
    QFile file(QStringLiteral(":/vantor/eye.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    const QImage image = decodeJpeg(jpeg);
    QCOMPARE(image.size(), QSize(1024, 768));
    QCOMPARE(image.format(), QImage::Format_RGB888);
    // Not a JPEG, or cut off before its image data: nothing, and no crash.
    QVERIFY(decodeJpeg(QByteArray("not a picture")).isNull());
    QVERIFY(decodeJpeg(QByteArray()).isNull());
    // The first 200 bytes still begin like a JPEG, so this reaches further into the decoder than
    // the two inputs above.
    QVERIFY(decodeJpeg(jpeg.left(200)).isNull());
}

void UiTest::jpegDecodesAtTheCoveringScale_data() {
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("decoded");
    // The picture is 1024 x 768; libjpeg scales by eighths.
    QTest::newRow("shown at ratio 1: 3/8") << QSize(321, 241) << QSize(384, 288);
    QTest::newRow("shown at ratio 1.5: 4/8") << QSize(482, 362) << QSize(512, 384);
    QTest::newRow("shown at ratio 2: 5/8 is 2 pixels short, so 6/8") << QSize(642, 482) << QSize(768, 576);
    QTest::newRow("exactly 1/8") << QSize(128, 96) << QSize(128, 96);
    // The height fits 1/8 exactly, but 129 is more than 128, so the width alone forces the next
    // step, 2/8.
    QTest::newRow("one pixel wider than 1/8") << QSize(129, 96) << QSize(256, 192);
    // The height decides: 5/8 gives 480 rows, fewer than 500, so 6/8 is taken although 10 columns
    // would need only 1/8.
    QTest::newRow("taller than wide") << QSize(10, 500) << QSize(768, 576);
    // The decode stops at full size and does not enlarge. Reaching 2000 x 1000 is left to
    // decodeJpegScaled, which the test checks with the same row.
    QTest::newRow("larger than the picture: full size") << QSize(2000, 1000) << QSize(1024, 768);
}

void UiTest::jpegDecodesAtTheCoveringScale() {
    QFETCH(QSize, wanted);
    QFETCH(QSize, decoded);
    QFile file(QStringLiteral(":/vantor/eye.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    QCOMPARE(decodeJpeg(jpeg, wanted).size(), decoded);
    const QImage scaled = decodeJpegScaled(jpeg, wanted);
    QCOMPARE(scaled.size(), wanted);
    // The cheap decode shows the same picture: close to a full decode scaled down.
    const QImage reference = decodeJpeg(jpeg).scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRgb a = scaled.pixel(wanted.width() / 2, wanted.height() / 3);
    const QRgb b = reference.pixel(wanted.width() / 2, wanted.height() / 3);
    // The two pictures are reduced in different ways, so their pixels need not be equal. One
    // point, halfway across and a third down, is compared by grey value with a tolerance.
    QVERIFY(std::abs(qGray(a) - qGray(b)) < 24);
}

void UiTest::pictureFollowsTheDeviceRatio() {
    QFile file(QStringLiteral(":/vantor/eye.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ClientArea area;
    area.resize(321, 241);
    const WindowlessControl& picture =
        area.add({.name = QStringLiteral("Image"), .rect = QRect(0, 0, 321, 241), .look = PictureLook{file.readAll(), {}}});
    // Bound once before the loop: each render is expected to replace the picture held in this same
    // control, and the checks read it through this reference.
    const auto& look = std::get<PictureLook>(picture.look);
    // As the window moves between screens of different ratios, each paint decodes for its own.
    for (const qreal ratio : {2.0, 1.0, 1.5}) {
        // At 1.5 the size is 481.5 x 361.5, which toSize rounds to 482 x 362. The expected size
        // below is computed the same way, so both round alike.
        QPixmap target((QSizeF(321, 241) * ratio).toSize());
        target.setDevicePixelRatio(ratio);
        area.render(&target);
        QCOMPARE(look.shown.devicePixelRatio(), ratio);
        QCOMPARE(look.shown.size(), (QSizeF(321, 241) * ratio).toSize());
    }
}

void UiTest::preciseTimerTicks() {
    PreciseTickTimer timer(std::chrono::milliseconds(10));
    QSignalSpy ticks(&timer, &TickTimer::ticked);
    QVERIFY(!timer.isActive());
    timer.start();
    QVERIFY(timer.isActive());
    QTRY_VERIFY(ticks.count() >= 2);
    timer.stop();
    QVERIFY(!timer.isActive());
    // Counted after stop. The wait that follows spans three 10 ms intervals, so a timer still
    // running would show up as extra ticks.
    const auto counted = ticks.count();
    QTest::qWait(30);
    QCOMPARE(ticks.count(), counted);
}

void UiTest::framePacerPaintsTheLastChangeOncePerFrame() {
    QWidget window;
    auto* field = new PaintRecorder(&window);
    field->setGeometry(10, 10, 50, 20);
    window.resize(100, 50);
    new FramePacer(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(field->paints > 0);
    // Taken after the first paint has been seen, so the paints caused by showing the window are
    // not charged to the changes.
    const int before = field->paints;
    constexpr int changes = 40;
    for (int i = 0; i < changes; ++i) { // far faster than a frame apiece
        ++field->change;
        field->update();
        // Gives Qt the chance to paint after every single update. Without it the updates would
        // merge into one paint by themselves and the test would prove nothing about pacing.
        QCoreApplication::processEvents();
    }
    // Fewer than 20 paints for 40 changes. The bound is loose because the number of frames that
    // pass during the loop depends on the machine.
    QVERIFY2(field->paints - before < changes / 2, qPrintable(QString::number(field->paints - before)));
    QTRY_COMPARE(field->painted, field->change); // nothing is lost, only painted later
}

void UiTest::widgetsAboveControlsTakeTheMouse_data() {
    QTest::addColumn<QString>("widget"); // how the widget over the control is set up
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("target"); // the control's name, empty for none

    // The control covers x 10..109, y 10..59; the widget x 40..69, y 20..39.
    QTest::newRow("on the widget") << "plain" << QPoint(45, 25) << "";
    QTest::newRow("on the widget's own child") << "with a child" << QPoint(45, 25) << "";
    QTest::newRow("widget's left and top edges") << "plain" << QPoint(40, 20) << "";
    QTest::newRow("beside the widget") << "plain" << QPoint(15, 15) << "Under";
    // The widget starts at x 40 and is 30 wide, so its last column is 69 and 70 already belongs to
    // the control below.
    QTest::newRow("widget's right edge is outside it") << "plain" << QPoint(70, 25) << "Under";
    QTest::newRow("widget's bottom edge is outside it") << "plain" << QPoint(45, 40) << "Under";
    QTest::newRow("hidden widget") << "hidden" << QPoint(45, 25) << "Under";
    QTest::newRow("widget that lets the mouse through") << "transparent" << QPoint(45, 25) << "Under";
    // The mask keeps only the widget's top left 3 x 3 pixels, x 40..42 and y 20..22 in the area.
    // (41, 21) lies inside it; (45, 25) in the next row is within the widget's rectangle but
    // outside the mask.
    QTest::newRow("inside the widget's mask") << "masked" << QPoint(41, 21) << "";
    QTest::newRow("outside the widget's mask") << "masked" << QPoint(45, 25) << "Under";
    QTest::newRow("outside the area") << "plain" << QPoint(150, 25) << "";
    QTest::newRow("no control there") << "plain" << QPoint(150, 80) << "";
}

void UiTest::widgetsAboveControlsTakeTheMouse() {
    QFETCH(QString, widget);
    QFETCH(QPoint, point);
    QFETCH(QString, target);
    ClientArea area;
    area.resize(140, 100);
    area.add({QStringLiteral("Under"), QRect(10, 10, 100, 50), EllipseLook{Qt::black}});
    auto* above = new QWidget(&area);
    above->setGeometry(40, 20, 30, 20);
    if (widget == QLatin1String("with a child"))
        (new QWidget(above))->setGeometry(0, 0, 30, 20);
    else if (widget == QLatin1String("transparent"))
        above->setAttribute(Qt::WA_TransparentForMouseEvents);
    else if (widget == QLatin1String("masked"))
        above->setMask(QRegion(0, 0, 3, 3));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Hidden only once the area is on screen, so the widget has really been shown before and must
    // stop taking the mouse.
    if (widget == QLatin1String("hidden"))
        above->hide();
    // Half a pixel is added to aim at the middle of the pixel, so that the edge rows do not test a
    // point lying exactly on a border.
    const WindowlessControl* hit = area.mouseTargetAt(QPointF(point) + QPointF(0.5, 0.5));
    // A null result means no control takes the mouse. It is turned into an empty string to match
    // the rows whose target is empty.
    QCOMPARE(hit ? hit->name : QString(), target);
}

int main(int argc, char** argv) {
    // The X11 platform turns move compression on while the application object is built;
    // the offscreen one leaves it alone. Turned on here, so that moveCompressionIsOff sees
    // whether the application object turns it off again on every platform.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    // Built after the attribute is set and before the test object, so it exists for the whole run;
    // the widgets, timers and event delivery in the tests depend on it.
    Application app(argc, argv);
    UiTest test;
    // The result is nonzero when a test fails, and as the exit code it tells the caller of the
    // program.
    return QTest::qExec(&test, argc, argv);
}

#include "layerTest.moc"
