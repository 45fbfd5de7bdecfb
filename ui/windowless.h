#pragma once
// Windowless controls: shapes, pictures and labels that have no window of their own. They
// are plain values owned and painted by one host widget, the client area, and they take
// mouse events by their whole bounding rectangle, never by what is drawn in it. They take
// no keyboard focus.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace vantor::ui {

struct MouseArgs {
    Qt::MouseButton button; // Qt::NoButton for a move
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    QPoint position; // relative to the control
};

using MouseHandler = std::function<void(const MouseArgs&)>;

struct EllipseLook {
    QColor pen;
};
struct PictureLook {
    QPixmap stretched; // already scaled to the control's size
};
struct LabelLook {
    QString caption;
};

struct WindowlessControl {
    QString name;
    QRect rect; // in client-area pixels
    std::variant<EllipseLook, PictureLook, LabelLook> look;
    MouseHandler onMouseMove;
    MouseHandler onMouseDown;
};

// The window's client area: hosts the windowless controls, in creation order, below its
// windowed children (edits and buttons), as the original toolkit layered them.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    explicit ClientArea(QWidget* parent = nullptr);

    // Later controls lie above earlier ones. The returned reference stays valid.
    WindowlessControl& add(WindowlessControl control);

    // The topmost windowless control whose rectangle holds the point (left and top edges
    // inside, right and bottom outside), or null.
    WindowlessControl* controlAt(QPoint clientPos) const;
    WindowlessControl* control(const QString& name) const;
    const std::vector<std::unique_ptr<WindowlessControl>>& controls() const { return controls_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<WindowlessControl>> controls_;
};

} // namespace vantor::ui
