#pragma once
// Telling a Wayland compositor that a window is a modal dialog of its transient parent.
//
// The core protocols have no word for it, and Qt 6.4 says it in none: GNOME's compositor
// (mutter, gnome-shell) then treats a dialog as an ordinary window, gives the keyboard to
// the main window when it is clicked, and places the dialog beside it. GNOME's own
// protocol, gtk_shell1, says it; where the compositor offers it, mutter keeps the keyboard
// on the dialog, centres it over its parent and, in a GNOME session, attaches it there.

class QWidget;

namespace vantor::ui {

// Marks the shown window as modal where the compositor understands it: on Wayland, with
// gtk_shell1 offered. Elsewhere it does nothing. Call it once the window is shown, before
// it has first been drawn: GNOME places a window when it first appears.
void tellCompositorModal(QWidget& shown);

} // namespace vantor::ui
