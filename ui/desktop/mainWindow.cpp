#include "desktop/mainWindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace vantor::ui {
namespace {

QPointer<QWidget>& mainWindowPointer() {
    static QPointer<QWidget> window;
    return window;
}

// X tells the program when another client destroys its window; Qt itself does not act on
// it and goes on with a window that nobody can see.
class DestroyedOutside : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        QWidget* window = mainWindowPointer();
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (window && window->internalWinId() == destroyed->window)
            // Closed after this event, outside the window system's dispatch.
            QTimer::singleShot(0, window, [window] { window->close(); });
        return false;
    }
};

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

} // namespace

void makeMainWindow(QWidget& window) {
    static DestroyedOutside filter;
    mainWindowPointer() = &window;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    // Qt's main window has a hover event sent to it after every pointer move over it, only
    // to show the resize cursor over the separators of its dock widgets; the program's
    // main window has none.
    if (qobject_cast<QMainWindow*>(&window))
        window.setAttribute(Qt::WA_Hover, false);
}

QWidget* mainWindow() { return mainWindowPointer(); }

void activate(QWidget& window) {
    if (!onWayland())
        window.activateWindow();
}

void askForActivation(QWidget& window) {
    if (onWayland() && window.windowHandle())
        window.windowHandle()->requestActivate();
}

} // namespace vantor::ui
