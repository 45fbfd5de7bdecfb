#include "windowless/mouseRouter.h"

#include "desktop/errors.h"
#include "windowless/windowless.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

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
    case QEvent::MouseButtonPress: {
        const auto& pressed = static_cast<const QMouseEvent&>(*event);
        enteredAt_.reset();
        // What was held before this press: a left press is never made with the left
        // button already down.
        endStaleCapture(pressed.buttons() & ~pressed.button());
        press(pressed);
        break;
    }
    case QEvent::MouseButtonRelease:
        enteredAt_.reset();
        release(static_cast<const QMouseEvent&>(*event));
        break;
    case QEvent::MouseMove: {
        const auto& moved = static_cast<const QMouseEvent&>(*event);
        endStaleCapture(moved.buttons());
        if (std::exchange(enteredAt_, std::nullopt) != moved.position())
            move(moved);
        break;
    }
    case QEvent::Wheel:
        enteredAt_.reset();
        endStaleCapture(static_cast<const QWheelEvent&>(*event).buttons());
        break;
    case QEvent::Leave:
        enteredAt_.reset();
        break;
    case QEvent::Enter:
        // An enter event carries no button state of its own.
        endStaleCapture(QGuiApplication::mouseButtons());
        enter(static_cast<const QEnterEvent&>(*event));
        break;
    default:
        // A double-click's second press has already come as a press of its own.
        break;
    }
    return false;
}

QPointF MouseRouter::clientPos(QPointF windowPos) const {
    return clientArea_.mapFrom(&topLevel_, windowPos);
}

WindowlessControl* MouseRouter::target(QPointF clientPos) const {
    return captured_ ? capturedBy_ : clientArea_.mouseTargetAt(clientPos);
}

void MouseRouter::press(const QMouseEvent& event) {
    const QPointF at = clientPos(event.position());
    WindowlessControl* control = target(at);
    if (event.button() == Qt::LeftButton && !captured_) {
        captured_ = true;
        capturedBy_ = control;
    }
    if (control && control->onMouseDown && isCountedButton(event.button()))
        guarded([&] { control->onMouseDown(argsFor(*control, at, event)); });
}

void MouseRouter::release(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton)
        endCapture();
}

void MouseRouter::endCapture() {
    captured_ = false;
    capturedBy_ = nullptr;
}

void MouseRouter::endStaleCapture(Qt::MouseButtons held) {
    // The left release may never reach this window: a dialog or box that opened while the
    // button was held takes it. Any later report without the left button ends the capture.
    if (captured_ && !(held & Qt::LeftButton))
        endCapture();
}

void MouseRouter::enter(const QEnterEvent& event) {
    enteredAt_ = event.position();
    move(event);
}

void MouseRouter::move(const QSinglePointEvent& event) {
    const QPointF at = clientPos(event.position());
    WindowlessControl* control = target(at);
    if (control && control->onMouseMove)
        guarded([&] { control->onMouseMove(argsFor(*control, at, event)); });
}

MouseArgs MouseRouter::argsFor(const WindowlessControl& control, QPointF clientPos,
                               const QSinglePointEvent& event) const {
    return {event.button(), event.buttons(), event.modifiers(),
            pixelAt(clientPos) - control.rect.topLeft()};
}

} // namespace vantor::ui
