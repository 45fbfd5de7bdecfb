#pragma once
// Mouse delivery by the original toolkit's rules, on top of Qt's.
//
// Qt grabs the mouse for the pressed widget on every button; the program's counting wants
// a left press alone to capture. The router watches the top-level window's mouse reports
// once each, before Qt's own delivery, and picks its own target:
// - while the left button is held after a left press, the control where it was pressed,
//   wherever the pointer is, outside the window too; the capture ends at the left release,
//   or at the first report (press, move, wheel, enter) that shows the left button up, since
//   a dialog that opened meanwhile may have taken the release;
// - otherwise the topmost control under the pointer: a windowed child (an edit, a button,
//   the menu bar) or the client area's background takes the event for itself; else the
//   topmost windowless control whose rectangle holds the point.
// Moves and left, right and middle presses reach the windowless target's handlers, each
// through the error guard. Qt's own delivery to widgets goes on unchanged.
//
// The pointer's entry into the window is a movement report of its own: some window systems
// (kwin on Wayland) send an entry with a position and no move, others (X11) an entry and a
// move at the same place. So an entry counts as a move, and a move at the entry's place that
// follows it at once is taken as part of the entry.

#include <QObject>
#include <QPointF>

#include <optional>

class QEnterEvent;
class QMouseEvent;
class QSinglePointEvent;
class QWidget;

namespace vantor::ui {

class ClientArea;
struct MouseArgs;
struct WindowlessControl;

class MouseRouter : public QObject {
public:
    // Watches the native window of topLevel, which must exist (create() it first).
    MouseRouter(QWidget& topLevel, ClientArea& clientArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF clientPos(QPointF windowPos) const;
    // Null when the target is not a windowless control.
    WindowlessControl* target(QPointF clientPos) const;
    void press(const QMouseEvent& event);
    void release(const QMouseEvent& event);
    // A move or an entry.
    void move(const QSinglePointEvent& event);
    void enter(const QEnterEvent& event);
    void endCapture();
    void endStaleCapture(Qt::MouseButtons held);
    MouseArgs argsFor(const WindowlessControl& control, QPointF clientPos,
                      const QSinglePointEvent& event) const;

    QWidget& topLevel_;
    ClientArea& clientArea_;
    bool captured_ = false;
    WindowlessControl* capturedBy_ = nullptr;
    // Where the pointer entered, until the next report of any kind.
    std::optional<QPointF> enteredAt_;
};

} // namespace vantor::ui
