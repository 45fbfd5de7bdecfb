#include "desktop/drawnFrame.h"

#include "desktop/errors.h"
#include "desktop/waylandGlobals.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <utility>

namespace vantor::ui {
namespace {

// Qt's frame, as measured on its screenshots: boxes of 19 px 6 px below the frame's top,
// 23 px apart, the close box's right edge 8 px in from the frame's; the slot between the
// close and the minimise box is where Qt puts its maximise box.
constexpr int boxSide = 19, boxTop = 6, boxPitch = 23, closeBoxFromRight = 26;
// Its bands for resizing: 4 px along the top and the left edge, 3 px along the right.
constexpr int gripFromTopLeft = 4, gripFromRight = 3;
constexpr qreal cornerRadius = 3;
constexpr QRect iconRect{8, 4, 22, 22};
// The caption is in the application's font, at Qt's size for it, centred in the band of the
// title bar above its last 2 px.
constexpr int captionPixels = 14, captionBand = 28;

// Whether Qt draws the top-level windows' frames itself: on Wayland, where the compositor
// draws none.
bool qtDrawsFrames() {
    const WaylandGlobals* globals = waylandGlobals();
    return globals && !globals->compositorDrawsFrames;
}

} // namespace

QWidget& fixedSizeClientArea(QWidget& window, const QSize& clientSize) {
    if (!qtDrawsFrames()) {
        window.setFixedSize(clientSize);
        return window;
    }
    return (new DrawnFrame(window, clientSize))->client();
}

DrawnFrame::DrawnFrame(QWidget& window, const QSize& clientSize)
    : QWidget(&window), client_(*new QWidget(this)) {
    // The window keeps its type alone: Qt drops the frameless hint from flags that ask for
    // a minimise box, and the boxes are this frame's now.
    window.setWindowFlags((window.windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    // The rounded corners show what lies behind the window.
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setFixedSize(clientSize.grownBy(margins));
    setGeometry(window.rect());
    client_.setGeometry(QRect(QPoint(margins.left(), margins.top()), clientSize));
}

QRect DrawnFrame::closeBox() const {
    return QRect(width() - closeBoxFromRight, boxTop, boxSide, boxSide);
}

QRect DrawnFrame::minimiseBox() const {
    return closeBox().translated(-2 * boxPitch, 0);
}

QRect DrawnFrame::titleGrip() const {
    return QRect(QPoint(gripFromTopLeft, gripFromTopLeft),
                 QPoint(width() - gripFromRight - 1, margins.top() - 1));
}

DrawnFrame::Box DrawnFrame::boxAt(const QPoint& point) const {
    if (closeBox().contains(point))
        return Box::close;
    if (minimiseBox().contains(point))
        return Box::minimise;
    return Box::none;
}

// A box acts when the left button goes up over the box it went down on, as on Qt's frame.
void DrawnFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    pressed_ = boxAt(at);
    if (pressed_ == Box::none && titleGrip().contains(at))
        guarded([this] { window()->windowHandle()->startSystemMove(); });
}

void DrawnFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const Box pressed = std::exchange(pressed_, Box::none);
    if (pressed == Box::none || boxAt(event->position().toPoint()) != pressed)
        return;
    guarded([&] {
        if (pressed == Box::close)
            window()->close();
        else
            window()->showMinimized();
    });
}

// The window passes its activation on to its children.
bool DrawnFrame::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void DrawnFrame::paintEvent(QPaintEvent*) {
    guarded([this] { paintFrame(); });
}

// The frame in the system's colours, which the window's own palette may not have; the
// client area in the window's background.
void DrawnFrame::paintFrame() {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette system = QGuiApplication::palette();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, system.window());
    painter.fillRect(client_.geometry(), window()->palette().window());
    window()->windowIcon().paint(&painter, iconRect);
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(system.color(group, QPalette::WindowText));
    paintCaption(painter);
    paintBoxes(painter);
}

// Centred from a whole pixel, as Qt's caption is.
void DrawnFrame::paintCaption(QPainter& painter) const {
    QFont caption = QGuiApplication::font();
    caption.setPixelSize(captionPixels);
    painter.setFont(caption);
    const QString title = window()->windowTitle();
    const int advance = painter.fontMetrics().horizontalAdvance(title);
    painter.drawText(QRect((width() - advance) / 2, 0, advance, captionBand), Qt::AlignVCenter,
                     title);
}

void DrawnFrame::paintBoxes(QPainter& painter) const {
    const QColor ink = painter.pen().color();
    const QRect minimise = minimiseBox();
    painter.fillRect(QRect(minimise.left() + 4, minimise.top() + 12, 10, 2), ink);
    const QRectF cross = QRectF(closeBox()).adjusted(5, 5, -6, -6);
    painter.setPen(QPen(ink, 2));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}

} // namespace vantor::ui
