#pragma once
// ui/windowless: controls without a window of their own. The controls and the client area
// that owns and paints them (here), their pictures decoded from JPEG (jpeg.h), the mouse
// delivered to them with a left press alone capturing (mouseRouter.h), and what screen
// readers see of them and of the fields they name (windowlessAccessible.h). Its units
// include Qt, libjpeg, each other, ui/desktop and ui/events; the fields and the builder
// include them.
//
// Windowless controls: shapes, pictures and labels that have no window of their own. They
// are plain values owned and painted by one host widget, the client area, and they take
// mouse events by their whole bounding rectangle, never by what is drawn in it. They take
// no keyboard focus.

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QPointF>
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

// The pixel that holds a point given in fractions of a pixel (a screen of device pixel
// ratio 2 reports half pixels): the one whose left and top edges are at or before it, so
// that a pixel's left and top edges lie inside it and its right and bottom edges outside.
QPoint pixelAt(QPointF point);

using MouseHandler = std::function<void(const MouseArgs&)>;

struct EllipseLook {
    QColor pen;
};
// A JPEG stretched to fill the control. It is decoded when first painted, at the control's
// size in the device pixels of the screen it is painted on, and again when that changes
// (the window moved to a screen of another device pixel ratio).
struct PictureLook {
    QByteArray jpeg;
    mutable QPixmap shown; // the last decode, with its device pixel ratio set
};
struct LabelLook {
    QString caption;
};

using WindowlessLook = std::variant<EllipseLook, PictureLook, LabelLook>;

struct WindowlessControl {
    QString name;
    QRect rect; // in client-area pixels
    WindowlessLook look;
    MouseHandler onMouseMove = {};
    MouseHandler onMouseDown = {};
    // For screen readers: what a picture or shape is and what the mouse does over it. A
    // label goes by its caption, anything else without a spoken name by its name.
    QString spokenName = {};
    QString description = {};
};

// The window's client area: hosts the windowless controls, in creation order, below its
// windowed children (edits and buttons), as the original toolkit layered them.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    explicit ClientArea(QWidget* parent = nullptr);

    // Later controls lie above earlier ones. The returned reference stays valid.
    WindowlessControl& add(WindowlessControl control);

    // The topmost windowless control whose rectangle holds the pixel at the point (left
    // and top edges inside, right and bottom outside), or null.
    WindowlessControl* controlAt(QPointF clientPos) const;
    // The windowless control that takes a mouse event at the point: null where the point
    // lies outside the client area or on one of its widgets, which take the event.
    WindowlessControl* mouseTargetAt(QPointF clientPos) const;
    WindowlessControl* control(const QString& name) const;

    // Makes the windowless label of that name the one that names a field (a widget of this
    // area), for screen readers.
    void linkLabel(const QString& labelName, QWidget& field);
    const WindowlessControl* labelOf(const QWidget& field) const;
    // The field a label names, or null.
    QWidget* fieldNamedBy(const WindowlessControl& label) const;
    const std::vector<std::unique_ptr<WindowlessControl>>& controls() const { return controls_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct LabelLink {
        QString labelName;
        QWidget* field;
    };

    WindowlessControl* controlOn(QPoint pixel) const;
    // Whether one of this area's widgets takes a mouse event at the pixel.
    bool hasChildAt(QPoint pixel) const;

    std::vector<std::unique_ptr<WindowlessControl>> controls_;
    std::vector<LabelLink> labelLinks_;
};

} // namespace vantor::ui
