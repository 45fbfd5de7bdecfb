#pragma once
// The application object: Qt's, with the program's rules for delivery and errors on top:
// every movement report delivered, keys for a window that a modal dialog blocks handed to
// the dialog (modalKeys.h), and a last net for exceptions.

#include <QApplication>

namespace vantor::ui {

// The title derived from an executable's path: the directory dropped, the name cut at its
// first '.', the first character kept and every later one lower-cased ("SomeTool.exe" gives
// "Sometool").
QString titleFromExecutablePath(const QString& path);

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // The title of this executable; error boxes are captioned with it.
    static QString title();

    // A last net under the handlers' own guard: an exception that still escapes an event
    // is reported once the event has unwound, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vantor::ui
