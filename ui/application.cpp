#include "application.h"

#include "errors.h"
#include "modalKeys.h"

#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace vantor::ui {

QString titleFromExecutablePath(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    const QString name = fileName.left(fileName.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Every movement report of the window system is one counted event. The X11 platform
    // turns compression on while the application object is being built, so it is turned
    // off only now.
    setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // Modal dialogs keep the keyboard, whichever window the window system gives it to.
    handKeysToModalDialogs();
}

QString Application::title() {
    return titleFromExecutablePath(QCoreApplication::applicationFilePath());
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
