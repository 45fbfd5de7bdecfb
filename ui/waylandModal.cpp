#include "waylandModal.h"

#include "gtkShellModal-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace vantor::ui {
namespace {

wl_display* waylandDisplay() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
}

// Looks for gtk_shell1 once, on a queue of its own so that Qt's dispatch is not disturbed;
// the shell found then moves to Qt's queue, where the events nobody listens to are dropped.
gtk_shell1* findGtkShell(wl_display& display) {
    wl_event_queue* queue = wl_display_create_queue(&display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(&display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    gtk_shell1* shell = nullptr;
    const wl_registry_listener listener{
        [](void* found, wl_registry* offering, uint32_t name, const char* interface, uint32_t) {
            if (std::strcmp(interface, gtk_shell1_interface.name) == 0)
                *static_cast<gtk_shell1**>(found) = static_cast<gtk_shell1*>(
                    wl_registry_bind(offering, name, &gtk_shell1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &shell);
    wl_display_roundtrip_queue(&display, queue);
    if (shell)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shell), nullptr);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return shell;
}

} // namespace

void tellCompositorModal(QWidget& shown) {
    wl_display* display = waylandDisplay();
    if (!display || !shown.windowHandle())
        return;
    static gtk_shell1* const shell = findGtkShell(*display);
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
    wl_display_flush(display);
}

} // namespace vantor::ui
