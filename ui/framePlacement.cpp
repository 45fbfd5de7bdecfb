#include "framePlacement.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace vantor::ui {
namespace {

QMargins frameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize marginsSize(const QMargins& m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

// Runs a correction once, the first time the shown window has a frame. The window
// manager reports the frame with the window's first placement (a move, or a resize for a
// client-side frame), so those events are where it is looked for.
class OnceFramed : public QObject {
public:
    using Correction = std::function<void(QWidget&, const QMargins&)>;

    OnceFramed(QWidget& window, Correction correct)
        : QObject(&window), window_(window), correct_(std::move(correct)) {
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
        if (!window_.isVisible() || window_.windowState() != Qt::WindowNoState)
            return false;
        const QMargins margins = frameMargins(window_);
        if (margins.isNull())
            return false;
        window_.removeEventFilter(this);
        deleteLater();
        correct_(window_, margins);
        return false;
    }

private:
    QWidget& window_;
    Correction correct_;
};

QPoint centredFrameCorner(const QWidget& window, const QMargins& margins) {
    const QSize frame = window.size() + marginsSize(margins);
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame, window.screen()->geometry())
        .topLeft();
}

} // namespace

void placeFrame(QWidget& window, const QRect& outer) {
    window.move(outer.topLeft());
    window.resize(outer.size());
    new OnceFramed(window, [outer](QWidget& framed, const QMargins& margins) {
        framed.resize(outer.size() - marginsSize(margins));
        framed.move(outer.topLeft()); // a window's position is its frame's
    });
}

void centreFrameOnScreen(QWidget& window) {
    window.move(centredFrameCorner(window, QMargins()));
    new OnceFramed(window, [](QWidget& framed, const QMargins& margins) {
        framed.move(centredFrameCorner(framed, margins));
    });
}

} // namespace vantor::ui
