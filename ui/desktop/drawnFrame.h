#pragma once
// A frame the program draws itself, for fixed-size windows that must have no maximise box.
//
// On Wayland a compositor that draws no frames (GNOME's, weston: no xdg-decoration) leaves
// them to Qt, and Qt 6.4's frame shows a maximise box whatever the window's flags say; a
// click on it maximises the window with no say for the program: mutter throws a dialog
// into the screen's corner, weston and gnome-shell fill the screen with it. There such a
// window is made frameless and gets this frame instead, of the same size and look as Qt's:
// 3 px borders, a 30 px title bar with the window's icon and caption, a minimise and a
// close box, in the application palette's colours, grayed while the window is inactive.
// Qt's frame starts a resize on its edges; a fixed-size window has no use for it, and this
// frame's edges do nothing.

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace vantor::ui {

// Fixes the window (a top-level that has not been shown) at a client area of clientSize
// and returns the widget that is that client area, for the window's contents: where Qt
// draws the frames, a DrawnFrame's client; elsewhere the window itself.
QWidget& fixedSizeClientArea(QWidget& window, const QSize& clientSize);

class DrawnFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr QMargins margins{3, 30, 3, 3};

    // Makes window, a top-level not yet shown, a frameless one of a fixed size that holds
    // this frame around a client area of clientSize.
    DrawnFrame(QWidget& window, const QSize& clientSize);

    QWidget& client() { return client_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Box { none, minimise, close };

    // Where the boxes and the title bar's grip are, in the frame's coordinates.
    QRect closeBox() const;
    QRect minimiseBox() const;
    QRect titleGrip() const;
    Box boxAt(const QPoint& point) const;
    void paintCaption(QPainter& painter) const;
    void paintFrame();
    void paintBoxes(QPainter& painter) const;

    QWidget& client_;
    Box pressed_ = Box::none;
};

} // namespace vantor::ui
