#pragma once
// The one boundary for errors. Qt's own frames are built without exception support, so no
// exception may unwind through them: every handler of the program runs through guarded(),
// which reports what escapes the way the program promises (a box with the message,
// captioned with the application title) and lets the program go on.

#include <exception>
#include <string>
#include <utility>

class QString;

namespace vantor::ui {

// The title derived from an executable's path: the directory dropped, the name cut at its
// first '.', the first character kept and every later one lower-cased ("SomeTool.exe" gives
// "Sometool"). Public for its test; the program asks for applicationTitle().
QString titleFromExecutablePath(const QString& path);

// The title of this executable; error boxes are captioned with it.
QString applicationTitle();

// The text of an error's box: its message, with a full stop added unless it has one.
// Public for its test.
QString errorBoxText(const std::exception& error);

// The error's class name without namespaces, for the start-up error box.
std::string errorClassName(const std::exception& error);

// Shows the error box for whatever is being thrown; call from inside a catch block.
void reportCurrentException() noexcept;

template <class Handler> void guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace vantor::ui
