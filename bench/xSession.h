#pragma once
// What the benchmarks need from the X server they run under (Xvfb): finding a program's
// top-level window, reading back what it shows, and asking it to close the way a window
// manager would. Raises std::runtime_error when the server refuses.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::bench {

struct Point {
    int x = 0, y = 0;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A window's contents as 0xRRGGBB values, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// How many different colours the image holds: a photograph holds thousands, a frame of
// stock widgets (flat colours and antialiased text) a few hundred at most.
std::size_t distinctColours(const Image& image);

double monotonicMs();

class XSession {
public:
    // Connects to $DISPLAY.
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* display() const { return display_; }
    Window root() const;

    // The mapped top-level window whose title is exactly `title`, if any.
    std::optional<Window> findTopLevel(const std::string& title) const;
    Window waitForTopLevel(const std::string& title, std::chrono::milliseconds timeout) const;

    // The window's place on the screen and its size.
    Rect geometry(Window window) const;
    Image grab(Window window) const;
    // Sends WM_DELETE_WINDOW, as a window manager's close button does.
    void requestClose(Window window) const;

private:
    Display* display_;
};

} // namespace vantor::bench
