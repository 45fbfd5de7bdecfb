// Start-up: the application object, the main window, the message loop.

#include "desktop/application.h"
#include "desktop/firstPaint.h"
#include "desktop/mainWindow.h"
#include "fMain.h"
#include "processSetup.h"
#include "qtStartup.h"
#include "startupError.h"
#include "vantorVersion.h"

#include <memory>

namespace {

void setIcon(QApplication& app) { app.setWindowIcon(QIcon(QStringLiteral(":/vantor/icon.png"))); }

} // namespace

int main(int argc, char** argv) {
    vantor::prepareProcess();
    auto qtStartup = std::make_unique<vantor::QtStartupGuard>();
    vantor::ui::Application app(argc, argv);
    // Lets desktops match the window to its menu entry.
    app.setDesktopFileName(QStringLiteral(VANTOR_APP_ID));
    std::unique_ptr<vantor::TfrmMain> frmMain;
    try {
        frmMain = std::make_unique<vantor::TfrmMain>();
    } catch (const std::exception& error) {
        // Without a readable profile there is nothing to show: the window is never shown.
        setIcon(app);
        vantor::reportStartupError(error);
        return 1;
    }
    // The icon is for the window manager and the dock, not for the first frame; decoding it
    // first would hold that frame back. Once the window is drawn Qt's threads are running,
    // and from then on a figure gathered could be lost by ending at once.
    vantor::ui::afterFirstPaint(*frmMain, [&app, &qtStartup] {
        setIcon(app);
        qtStartup.reset();
    });
    frmMain->show();
    // Without a window manager nobody else gives the new window the keyboard focus.
    vantor::ui::activate(*frmMain);
    return app.exec();
}
