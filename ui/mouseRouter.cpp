#include "mouseRouter.h"

#include "errors.h"
#include "windowless.h"

#include <QMouseEvent>
#include <QWindow>

namespace vantor::ui {
namespace {

bool isCountedButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

} // namespace

MouseRouter::MouseRouter(QWidget& topLevel, ClientArea& clientArea)
    : QObject(&topLevel), topLevel_(topLevel), clientArea_(clientArea) {
    topLevel.windowHandle()->installEventFilter(this);
}

bool MouseRouter::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<const QMouseEvent&>(*event));
        break;
    case QEvent::MouseButtonRelease:
        release(static_cast<const QMouseEvent&>(*event));
        break;
    case QEvent::MouseMove:
        move(static_cast<const QMouseEvent&>(*event));
        break;
    default:
        // A double-click's second press has already come as a press of its own.
        break;
    }
    return false;
}

WindowlessControl* MouseRouter::targetAt(QPointF windowPos) const {
    const QPoint clientPos = clientArea_.mapFrom(&topLevel_, windowPos.toPoint());
    if (!clientArea_.rect().contains(clientPos) || clientArea_.childAt(clientPos))
        return nullptr;
    return clientArea_.controlAt(clientPos);
}

WindowlessControl* MouseRouter::target(QPointF windowPos) const {
    return captured_ ? capturedBy_ : targetAt(windowPos);
}

void MouseRouter::press(const QMouseEvent& event) {
    WindowlessControl* control = target(event.position());
    if (event.button() == Qt::LeftButton && !captured_) {
        captured_ = true;
        capturedBy_ = control;
    }
    if (control && control->onMouseDown && isCountedButton(event.button()))
        guarded([&] { control->onMouseDown(argsFor(*control, event)); });
}

void MouseRouter::release(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton)
        endCapture();
}

void MouseRouter::endCapture() {
    captured_ = false;
    capturedBy_ = nullptr;
}

void MouseRouter::move(const QMouseEvent& event) {
    // A release that never reached this window (taken by a box that opened meanwhile)
    // still ends the capture.
    if (captured_ && !(event.buttons() & Qt::LeftButton))
        endCapture();
    WindowlessControl* control = target(event.position());
    if (control && control->onMouseMove)
        guarded([&] { control->onMouseMove(argsFor(*control, event)); });
}

MouseArgs MouseRouter::argsFor(const WindowlessControl& control, const QMouseEvent& event) const {
    const QPoint clientPos = clientArea_.mapFrom(&topLevel_, event.position().toPoint());
    return {event.button(), event.buttons(), event.modifiers(), clientPos - control.rect.topLeft()};
}

} // namespace vantor::ui
