#include "desktop/waylandModal.h"

#include "desktop/waylandGlobals.h"
#include "gtkShellModal-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

namespace vantor::ui {

void tellCompositorModal(QWidget& shown) {
    const WaylandGlobals* globals = waylandGlobals();
    if (!globals || !shown.windowHandle())
        return;
    gtk_shell1* const shell = globals->gtkShell;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                            shown.windowHandle()));
    if (!shell || !surface)
        return;
    // The compositor keeps the window's gtk_surface1 as long as the surface; the program's
    // side of it is not needed again.
    gtk_surface1* modal = gtk_shell1_get_gtk_surface(shell, surface);
    gtk_surface1_set_modal(modal);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(modal));
    wl_display_flush(waylandDisplay());
}

} // namespace vantor::ui
