// xpointer: real pointer input for the benchmarks, sent through the X server with XTest,
// and what the benchmarks need to know about the main window's place on the screen.
//
// usage: xpointer wait TITLE                waits for the window to be mapped
//        xpointer layout TITLE              the main window's client area and three targets
//        xpointer move X Y                  one motion to the screen position
//        xpointer motions X Y W H COUNT INTERVAL_US
//                                           COUNT motions inside the rectangle, each to a
//                                           new position, one every INTERVAL_US
//        xpointer click X Y                 a left click at the screen position
//        xpointer key KEYSYM                one press and release of the key (an X keysym
//                                           name: End, x, BackSpace)
//        xpointer focus TITLE               gives the window the keyboard focus, which
//                                           activates it as a window manager would
//        xpointer close TITLE               asks the window to close
//        xpointer grab TITLE FILE.ppm       saves what the window shows
//
// `layout` finds the client area's origin from the running window: the picture's top and
// left edges, where the photograph meets the plain background, checked against the small
// ellipse's navy outline. It prints screen rectangles as x,y,width,height:
//   client=X,Y SmallShape=X,Y,W,H btnSave=X,Y,W,H btnLoad=X,Y,W,H

#include "mainLayout.h"
#include "xSession.h"

#include <X11/extensions/XTest.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantor::bench {
namespace {

namespace layout = vantor::mainLayout;

// Generous: a program under valgrind takes a while to show its window.
constexpr std::chrono::milliseconds windowTimeout{180000};

[[noreturn]] void usage() {
    std::fputs("usage: xpointer wait TITLE | layout TITLE | move X Y |\n"
               "                motions X Y W H COUNT INTERVAL_US | click X Y | key KEYSYM |\n"
               "                focus TITLE | close TITLE | grab TITLE FILE.ppm\n",
               stderr);
    std::exit(2);
}

const vantor::ui::ControlRow& component(std::string_view name) {
    for (const auto& row : layout::components)
        if (row.name == name)
            return row;
    throw std::logic_error("no component " + std::string(name));
}

int red(std::uint32_t p) { return static_cast<int>(p >> 16 & 0xff); }
int green(std::uint32_t p) { return static_cast<int>(p >> 8 & 0xff); }
int blue(std::uint32_t p) { return static_cast<int>(p & 0xff); }

// The photograph's skin tones, unlike the grey of the menu bar and the background.
bool isSkin(std::uint32_t p) { return red(p) > 100 && red(p) - blue(p) > 40; }
bool isNavy(std::uint32_t p) { return blue(p) - red(p) > 50 && blue(p) - green(p) > 50; }

int firstSkinDown(const Image& image, int x) {
    for (int y = 0; y < image.height; ++y)
        if (isSkin(image.at(x, y)))
            return y;
    throw std::runtime_error("the picture is not shown");
}

int firstSkinRight(const Image& image, int y) {
    for (int x = 0; x < image.width; ++x)
        if (isSkin(image.at(x, y)))
            return x;
    throw std::runtime_error("the picture is not shown");
}

// The client area's origin within the window.
Point clientOrigin(const Image& image) {
    const auto& picture = component("Image").rect;
    const int top = firstSkinDown(image, picture.left + picture.width / 2) - picture.top;
    const int left = firstSkinRight(image, top + picture.top + picture.height / 2) - picture.left;
    const auto& small = component("SmallShape").rect;
    const int outlineX = left + small.left + small.width / 2, outlineY = top + small.top;
    if (!isNavy(image.at(outlineX, outlineY)))
        throw std::runtime_error("the small ellipse is not where the picture says");
    return {left, top};
}

std::string screenRect(Point client, const vantor::ui::DesignRect& r) {
    return std::to_string(client.x + r.left) + "," + std::to_string(client.y + r.top) + "," +
           std::to_string(r.width) + "," + std::to_string(r.height);
}

void printLayout(const XSession& x, const std::string& title) {
    const Window window = x.waitForTopLevel(title, windowTimeout);
    const Rect outer = x.geometry(window);
    if (outer.width != layout::outerRect.width || outer.height != layout::outerRect.height)
        throw std::runtime_error("the window is not at its designed size: run the X server "
                                 "at 96 dpi");
    const Point origin = clientOrigin(x.grab(window));
    const Point client{outer.x + origin.x, outer.y + origin.y};
    std::printf("client=%d,%d SmallShape=%s btnSave=%s btnLoad=%s\n", client.x, client.y,
                screenRect(client, component("SmallShape").rect).c_str(),
                screenRect(client, component("btnSave").rect).c_str(),
                screenRect(client, component("btnLoad").rect).c_str());
}

void printWindow(const XSession& x, const std::string& title) {
    const Window window = x.waitForTopLevel(title, windowTimeout);
    const Rect r = x.geometry(window);
    std::printf("window=0x%lx x=%d y=%d width=%d height=%d\n", window, r.x, r.y, r.width,
                r.height);
}

void moveTo(const XSession& x, Point p) {
    XTestFakeMotionEvent(x.display(), -1, p.x, p.y, CurrentTime);
    XSync(x.display(), False);
}

// The i-th point of a walk over the rectangle, row by row in alternating directions and
// then back, so that no two consecutive points are equal (Qt drops a repeated position).
Point walkPoint(const Rect& r, long i) {
    const long cells = static_cast<long>(r.width) * r.height;
    const long period = 2 * cells - 2;
    long k = period > 0 ? i % period : 0;
    if (k >= cells)
        k = period - k;
    const int row = static_cast<int>(k / r.width);
    int column = static_cast<int>(k % r.width);
    if (row % 2 == 1)
        column = r.width - 1 - column;
    return {r.x + column, r.y + row};
}

void sendMotions(const XSession& x, const Rect& area, long count, long intervalUs) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long i = 0; i < count; ++i) {
        moveTo(x, walkPoint(area, i));
        next.tv_nsec += intervalUs * 1000;
        next.tv_sec += next.tv_nsec / 1000000000;
        next.tv_nsec %= 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    std::printf("sent=%ld\n", count);
}

void click(const XSession& x, Point p) {
    moveTo(x, p);
    XTestFakeButtonEvent(x.display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(x.display(), 1, False, CurrentTime);
    XSync(x.display(), False);
}

void pressKey(const XSession& x, const char* keysymName) {
    const KeySym keysym = XStringToKeysym(keysymName);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(x.display(), keysym);
    if (code == 0)
        throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(x.display(), code, True, CurrentTime);
    XTestFakeKeyEvent(x.display(), code, False, CurrentTime);
    XSync(x.display(), False);
}

void focus(const XSession& x, Window window) {
    XSetInputFocus(x.display(), window, RevertToParent, CurrentTime);
    XSync(x.display(), False);
}

void savePpm(const Image& image, const std::string& fileName) {
    std::ofstream out(fileName, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (std::uint32_t p : image.pixels)
        out.put(static_cast<char>(red(p))).put(static_cast<char>(green(p))).put(static_cast<char>(blue(p)));
}

int run(int argc, char** argv) {
    if (argc < 2)
        usage();
    const std::string_view command = argv[1];
    const auto number = [argv](int i) { return std::atol(argv[i]); };
    const auto integer = [&number](int i) { return static_cast<int>(number(i)); };
    XSession x;
    if (command == "wait" && argc == 3)
        printWindow(x, argv[2]);
    else if (command == "layout" && argc == 3)
        printLayout(x, argv[2]);
    else if (command == "move" && argc == 4)
        moveTo(x, {integer(2), integer(3)});
    else if (command == "motions" && argc == 8)
        sendMotions(x, {integer(2), integer(3), integer(4), integer(5)}, number(6), number(7));
    else if (command == "click" && argc == 4)
        click(x, {integer(2), integer(3)});
    else if (command == "key" && argc == 3)
        pressKey(x, argv[2]);
    else if (command == "focus" && argc == 3)
        focus(x, x.waitForTopLevel(argv[2], windowTimeout));
    else if (command == "close" && argc == 3)
        x.requestClose(x.waitForTopLevel(argv[2], windowTimeout));
    else if (command == "grab" && argc == 4)
        savePpm(x.grab(x.waitForTopLevel(argv[2], windowTimeout)), argv[3]);
    else
        usage();
    return 0;
}

} // namespace
} // namespace vantor::bench

int main(int argc, char** argv) {
    try {
        return vantor::bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "xpointer: %s\n", error.what());
        return 1;
    }
}
