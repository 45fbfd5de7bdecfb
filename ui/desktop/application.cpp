#include "desktop/application.h"

#include "desktop/errors.h"
#include "desktop/modalKeys.h"

#include <QTimer>

#include <exception>

namespace vantor::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Every movement report of the window system is one counted event. The X11 platform
    // turns compression on while the application object is being built, so it is turned
    // off only now.
    setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // Modal dialogs keep the keyboard, whichever window the window system gives it to.
    handKeysToModalDialogs();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The box is modal and runs its own loop: show it after this event has unwound.
        QTimer::singleShot(0, this, [error = std::current_exception()] {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                reportCurrentException();
            }
        });
        return true;
    }
}

} // namespace vantor::ui
