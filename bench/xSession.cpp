/*
 * Talks to an X server over one connection, which XSession opens when constructed, closes when
 * destroyed and uses for all its requests. A window is found by searching the root's children for
 * a title, polling if it may not be up yet, and its handle is then used to measure it, read it
 * back or ask it to close. Reading back measures first, because the image request needs a size,
 * and turns each server pixel into 0xRRGGBB, the range the colour count depends on.
 */
#include "xSession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <time.h>

namespace vantor::bench {
namespace {

std::string windowTitle(Display* display, Window window) {
    char* name = nullptr;
    // A window that has no name comes out as an empty string, so it can match only a search for an
    // empty title.
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string title(name);
    XFree(name);
    return title;
}

bool isMapped(Display* display, Window window) {
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
    // one does not count.
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

std::uint32_t rgb(const XImage& image, unsigned long pixel) {
    const auto channel = [pixel](unsigned long mask) {
        // The mask's trailing zeros are the distance down to bit 0: mask 0xff00 gives 8, so pixel
        // 0x123456 yields 0x34.
        const int shift = __builtin_ctzl(mask);
        return static_cast<std::uint32_t>((pixel & mask) >> shift) & 0xffu;
    };
    return channel(image.red_mask) << 16 | channel(image.green_mask) << 8 |
           channel(image.blue_mask);
}

} // namespace

std::size_t distinctColours(const Image& image) {
    // One flag for each 24-bit colour makes the test a plain index. Pixels must stay below 1 <<
    // 24, which rgb() ensures by masking each channel to eight bits.
    std::vector<bool> seen(1u << 24);
    std::size_t count = 0;
    for (std::uint32_t pixel : image.pixels) {
        if (!seen[pixel]) {
            seen[pixel] = true;
            ++count;
        }
    }
    return count;
}

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 5000000 ns give 2005.0. The clock's starting point is arbitrary, so only differences
    // between two readings mean anything.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

XSession::XSession() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
}

XSession::~XSession() { XCloseDisplay(display_); }

Window XSession::root() const { return DefaultRootWindow(display_); }

std::optional<Window> XSession::findTopLevel(const std::string& title) const {
    // Without a window manager a program's top-level windows are children of the root.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root(), &rootReturn, &parent, &children, &count))
        return std::nullopt;
    // Xlib allocates the child list, and this frees it on whichever return is taken; a null list
    // is skipped.
    const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
    // Children come in stacking order from the bottom up, so of two windows with the same title
    // the lower one is returned.
    for (unsigned i = 0; i < count; ++i)
        if (windowTitle(display_, children[i]) == title && isMapped(display_, children[i]))
            return children[i];
    return std::nullopt;
}

Window XSession::waitForTopLevel(const std::string& title,
                                 std::chrono::milliseconds timeout) const {
    // The deadline is tested before each search, so a timeout of zero throws without looking once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto window = findTopLevel(title))
            return *window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("no window titled \"" + title + "\" appeared");
}

Rect XSession::geometry(Window window) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes))
        throw std::runtime_error("the window is gone");
    Window child = 0;
    Point screen;
    // The attributes place a window relative to its parent; translating its own 0,0 to the root
    // gives the screen position at whatever depth it sits.
    XTranslateCoordinates(display_, window, root(), 0, 0, &screen.x, &screen.y, &child);
    return {screen.x, screen.y, attributes.width, attributes.height};
}

Image XSession::grab(Window window) const {
    const Rect rect = geometry(window);
    XImage* raw = XGetImage(display_, window, 0, 0, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!raw)
        throw std::runtime_error("cannot read the window's contents");
    // XDestroyImage is a macro, so it cannot be the deleter itself.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> owned(raw, destroy);
    Image image{rect.width, rect.height, {}};
    image.pixels.reserve(static_cast<std::size_t>(rect.width * rect.height));
    // Rows on the outside give the order Image::at expects: at width 4, the pixel at x 1, y 2
    // lands at index 9.
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            image.pixels.push_back(rgb(*raw, XGetPixel(raw, x, y)));
    return image;
}

void XSession::requestClose(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, whichever
    // events it selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Waits until the server has handled the request, not until the program has closed its window.
    XSync(display_, False);
}

} // namespace vantor::bench
