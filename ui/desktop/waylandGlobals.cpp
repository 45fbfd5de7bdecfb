#include "desktop/waylandGlobals.h"

#include "gtkShellModal-client-protocol.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace vantor::ui {
namespace {

// The interface of the xdg-decoration protocol's manager; offering it is all that is asked.
constexpr const char* decorationManager = "zxdg_decoration_manager_v1";

void noteGlobal(void* found, wl_registry* registry, uint32_t name, const char* interface,
                uint32_t) {
    auto& globals = *static_cast<WaylandGlobals*>(found);
    if (std::strcmp(interface, gtk_shell1_interface.name) == 0)
        globals.gtkShell =
            static_cast<gtk_shell1*>(wl_registry_bind(registry, name, &gtk_shell1_interface, 1));
    else if (std::strcmp(interface, decorationManager) == 0)
        globals.compositorDrawsFrames = true;
}

// Walks the registry once, on a queue of its own so that Qt's dispatch is not disturbed;
// the shell found then moves to Qt's queue, where the events nobody listens to are dropped.
WaylandGlobals lookUp(wl_display& display) {
    wl_event_queue* queue = wl_display_create_queue(&display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(&display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    WaylandGlobals globals;
    const wl_registry_listener listener{noteGlobal, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip_queue(&display, queue);
    if (globals.gtkShell)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals.gtkShell), nullptr);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return globals;
}

} // namespace

wl_display* waylandDisplay() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
}

const WaylandGlobals* waylandGlobals() {
    wl_display* display = waylandDisplay();
    if (!display)
        return nullptr;
    static const WaylandGlobals globals = lookUp(*display);
    return &globals;
}

} // namespace vantor::ui
