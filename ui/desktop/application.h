#pragma once
// The application object: Qt's, with the program's rules for delivery and errors on top:
// every movement report delivered, keys for a window that a modal dialog blocks handed to
// the dialog (modalKeys.h), and a last net for exceptions.

#include <QApplication>

namespace vantor::ui {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // A last net under the handlers' own guard: an exception that still escapes an event
    // is reported once the event has unwound, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vantor::ui
