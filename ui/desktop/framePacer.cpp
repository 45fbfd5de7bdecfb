/*
 * Filters the window's UpdateRequest events by the time since the last one let through. A request
 * that comes too early is swallowed and starts a timer for the rest of the frame. When that fires,
 * a new request is sent through the same filter, which lets it pass.
 */
#include "desktop/framePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

namespace vantor::ui {

FramePacer::FramePacer(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

bool FramePacer::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || releasing_)
        return false;
    // Before the first paint the clock is invalid and a whole frame counts as elapsed, so nothing
    // is held.
    const std::chrono::milliseconds elapsed{sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : frame.count()};
    if (elapsed >= frame) {
        sinceLastPaint_.start();
        return false;
    }
    // Qt asks again only once this request has been handled, so holding it holds every
    // change until then.
    if (!held_.isActive())
        held_.start(static_cast<int>((frame - elapsed).count()), Qt::PreciseTimer, this);
    return true;
}

void FramePacer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != held_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    held_.stop();
    paintHeldFrame();
}

void FramePacer::paintHeldFrame() {
    sinceLastPaint_.start();
    // The clock has just restarted, so without this flag the filter would hold this request too.
    releasing_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
    releasing_ = false;
}

} // namespace vantor::ui
