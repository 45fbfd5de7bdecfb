#include "desktop/modalKeys.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace vantor::ui {
namespace {

// Sees each window system event before Qt delivers it. Qt decides that a key's window is
// blocked, and by which window, only when it delivers the key; the same question asked
// here, just before, gives the same answer.
class KeysToModalDialog : public QWindowSystemEventHandler {
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        if (event->type == QWindowSystemInterfacePrivate::Key)
            retarget(static_cast<QWindowSystemInterfacePrivate::KeyEvent&>(*event));
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    static void retarget(QWindowSystemInterfacePrivate::KeyEvent& key) {
        QWindow* blocking = nullptr;
        if (key.window &&
            QGuiApplicationPrivate::instance()->isWindowBlocked(key.window, &blocking) && blocking)
            key.window = blocking;
    }
};

} // namespace

void handKeysToModalDialogs() {
    static KeysToModalDialog handler;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
}

} // namespace vantor::ui
