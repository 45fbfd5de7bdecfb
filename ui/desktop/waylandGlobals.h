#pragma once
// What the Wayland compositor the program runs on offers it, looked up once from its
// registry: the globals the program's own code uses beside Qt's.

struct gtk_shell1;
struct wl_display;

namespace vantor::ui {

struct WaylandGlobals {
    // GNOME's shell, which can be told that a dialog is modal (waylandModal.h); null where
    // the compositor offers none. It is dispatched on Qt's queue.
    gtk_shell1* gtkShell = nullptr;
    // The compositor draws the windows' frames itself (it offers xdg-decoration); where it
    // does not, Qt draws them in the program's windows.
    bool compositorDrawsFrames = false;
};

// The display of Qt's Wayland platform; null on every other platform.
wl_display* waylandDisplay();

// What the compositor offers, looked up on first use; null off Wayland.
const WaylandGlobals* waylandGlobals();

} // namespace vantor::ui
