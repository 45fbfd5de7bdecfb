#pragma once
// The application's main window: the owner of every dialog and message box, and the window
// whose end ends the program.

class QWidget;

namespace vantor::ui {

// Makes window the main window. Dialogs and boxes shown from now on are its transient
// windows: window managers and compositors keep them above it and treat them as one
// application with it. When the window system destroys the window from outside (a
// client killing it by its id), the window is closed as by its close box, which ends the
// program normally. A QMainWindow gets no hover events, which Qt uses there for its dock
// widgets only: the main window has none.
void makeMainWindow(QWidget& window);

// The main window; null before one exists and once it is gone (the start-up error box
// has no owner).
QWidget* mainWindow();

// Gives the window the keyboard focus where the program may do so itself. Without a window
// manager nobody else does; Wayland compositors decide it alone.
void activate(QWidget& window);

// On Wayland, asks the compositor to give the shown window the keyboard (xdg-activation;
// kwin grants it while the program has the keyboard, mutter refuses). Elsewhere the window
// manager keeps it where it belongs, and nothing is asked.
void askForActivation(QWidget& window);

} // namespace vantor::ui
