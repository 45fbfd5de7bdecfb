#include "desktop/framePlacement.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>

namespace vantor::ui {
namespace {

QMargins frameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize marginsSize(const QMargins& m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

// Puts the window's frame where it is wanted, once, the first time the shown window has a
// frame while the window manager leaves it as the program asked: at the size it asked for
// and in no special state. The window manager reports the frame with the window's first
// placement (a move, or a resize for a client-side frame), so those events are where it
// is looked for.
//
// A window manager that gives the window a size or state of its own (a tiling one, or a
// rule that maximises the window) keeps the geometry it gave: the correction waits, and
// runs only if the window comes back to the size it asked for (floated, or restored).
// Asking such a window manager anyway does harm: it refuses, Qt keeps the refused size as
// the window's own, and the window then paints only that much of itself. Waiting also
// rides out the brief sizes some window managers report while they frame a window.
class OnceFramed : public QObject {
public:
    using WantedFrame = std::function<QRect(const QWidget&, const QMargins&)>;

    OnceFramed(QWidget& window, WantedFrame wanted)
        : QObject(&window), window_(window), asked_(window.size()), wanted_(std::move(wanted)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::UpdateRequest:
            break;
        default:
            return false;
        }
        if (!window_.isVisible() || !asTheProgramAsked())
            return false;
        const QMargins margins = frameMargins(window_);
        if (margins.isNull())
            return false;
        window_.removeEventFilter(this);
        deleteLater();
        window_.setGeometry(wanted_(window_, margins).marginsRemoved(margins));
        return false;
    }

private:
    bool asTheProgramAsked() const {
        return atAskedSize() && !window_.isMaximized() && !window_.isFullScreen() &&
               !window_.isMinimized();
    }

    // The size the window manager reports is the native one scaled back: at a fractional
    // scale it may come back a pixel off the size asked for.
    bool atAskedSize() const {
        const QSize off = window_.size() - asked_;
        return std::abs(off.width()) <= 1 && std::abs(off.height()) <= 1;
    }

    QWidget& window_;
    const QSize asked_;
    WantedFrame wanted_;
};

QRect centredFrame(const QWidget& window, const QMargins& margins) {
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                               window.size() + marginsSize(margins), window.screen()->geometry());
}

} // namespace

void placeFrame(QWidget& window, const QRect& outer) {
    window.move(outer.topLeft());
    window.resize(outer.size());
    new OnceFramed(window, [outer](const QWidget&, const QMargins&) { return outer; });
}

void centreFrameOnScreen(QWidget& window) {
    window.move(centredFrame(window, QMargins()).topLeft());
    new OnceFramed(window, centredFrame);
}

} // namespace vantor::ui
