/*
 * Turns a caught exception into an error box, captioned with a title taken from the executable's
 * name, and gives the bare class name of an exception.
 */
#include "desktop/errors.h"

#include "desktop/messageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vantor::ui {

QString titleFromExecutablePath(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    // Without a dot indexOf gives -1, and left(-1) keeps the whole name.
    const QString name = fileName.left(fileName.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle() { return titleFromExecutablePath(QCoreApplication::applicationFilePath()); }

QString errorBoxText(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

std::string errorClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // If demangling fails the mangled name is used. Otherwise "a::b::Failure" becomes "Failure".
    std::string name = status == 0 ? demangled.get() : mangled;
    const auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// Call it only while an exception is being handled: the bare throw below ends the program when
// there is none to rethrow.
void reportCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            showMessageBox({applicationTitle(), errorBoxText(error), MessageIcon::Error});
        } catch (...) {
            showMessageBox({applicationTitle(), QStringLiteral("Unknown error."),
                            MessageIcon::Error});
        }
    } catch (...) {
        // Showing the box failed (out of memory); there is nothing left to tell the user with.
    }
}

} // namespace vantor::ui
