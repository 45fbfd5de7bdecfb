#pragma once
// ui/desktop, the lowest room of the layer: the program's windows among the desktop's, and
// how a failure reaches the user. The application object (here), the main window that owns
// every dialog and box (mainWindow.h), where a frame stands (framePlacement.h), the first
// frame and the pace of repaints (firstPaint.h, framePacer.h), the menu bar and the modal
// dialogs from the keyboard (menuBarKeys.h, modalKeys.h), the Wayland compositor's globals,
// modal dialogs and the dialogs' own frame there (waylandGlobals.h, waylandModal.h,
// drawnFrame.h), and the error guard with the boxes it shows (errors.h, messageBox.h,
// descriptorReserve.h). Its units include Qt, Wayland's client library and each other,
// nothing else of ours; every other room may include them.
//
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
