// firstFrame: starts a program under the current X server and measures the time from its
// start to the first frame of its main window that shows the picture, then its peak memory.
//
// usage: firstFrame [--settle-ms N] [--min-colours N] [--timeout-ms N] -- PROGRAM [ARGS...]
//
// The clock starts just before the program is spawned. The main window is the first
// top-level window of at least 100 x 100 pixels that is mapped. Every time the X server
// reports drawing in it (DAMAGE extension), its contents are read back; the first frame
// counts when it holds at least --min-colours different colours, which stock widgets alone
// never reach and a photograph always does. After --settle-ms the window is asked to close
// (WM_DELETE_WINDOW, as a window manager's close button does) and the program's peak
// resident set size is taken from wait4(), as /usr/bin/time reports it.
//
// Prints one line: first_frame_ms=... max_rss_kib=... exit_status=... colours=...

#include "xSession.h"

#include <X11/extensions/Xdamage.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantor::bench {
namespace {

constexpr int mainWindowMinimumSide = 100;

struct Options {
    double settleMs = 300;
    std::size_t minColours = 1000;
    double timeoutMs = 60000;
    std::vector<char*> command; // null-terminated
};

[[noreturn]] void usage() {
    std::fputs("usage: firstFrame [--settle-ms N] [--min-colours N] [--timeout-ms N] -- "
               "PROGRAM [ARGS...]\n",
               stderr);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--settle-ms")
            options.settleMs = value;
        else if (name == "--min-colours")
            options.minColours = static_cast<std::size_t>(value);
        else if (name == "--timeout-ms")
            options.timeoutMs = value;
        else
            usage();
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc)
        usage();
    options.command.assign(argv + i + 1, argv + argc);
    options.command.push_back(nullptr);
    return options;
}

// Windows of the program may vanish between an event and our request about them.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

struct ChildExit {
    int status = 0;
    long maxRssKib = 0;
};

std::optional<ChildExit> reap(pid_t child, int flags) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, flags, &usage) != child)
        return std::nullopt;
    return ChildExit{status, usage.ru_maxrss};
}

// Follows the program's windows from their creation and finds its first frame with the
// picture.
class FrameWatcher {
public:
    FrameWatcher(XSession& x, std::size_t minColours) : x_(x), minColours_(minColours) {
        int errorBase = 0;
        if (!XDamageQueryExtension(x_.display(), &damageEventBase_, &errorBase))
            throw std::runtime_error("the X server has no DAMAGE extension");
        XSelectInput(x_.display(), x_.root(), SubstructureNotifyMask);
        XSync(x_.display(), False);
    }

    // Handles the server's events until the picture is shown; the time it was reported.
    std::optional<double> handlePending() {
        while (XPending(x_.display())) {
            XEvent event;
            XNextEvent(x_.display(), &event);
            const double at = monotonicMs();
            if (handle(event))
                return at;
        }
        return std::nullopt;
    }

    void waitForEvents(double timeoutMs) const {
        const int fd = ConnectionNumber(x_.display());
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{0, static_cast<suseconds_t>(timeoutMs * 1000)};
        select(fd + 1, &readable, nullptr, nullptr, &timeout);
    }

    Window mainWindow() const { return main_; }
    std::size_t colours() const { return colours_; }

private:
    bool handle(const XEvent& event) {
        if (event.type == CreateNotify && event.xcreatewindow.parent == x_.root()) {
            // Watched from creation on, so no drawing before the map can be missed.
            damages_[event.xcreatewindow.window] =
                XDamageCreate(x_.display(), event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && event.xmap.event == x_.root() && !main_) {
            const Rect rect = x_.geometry(event.xmap.window);
            if (rect.width >= mainWindowMinimumSide && rect.height >= mainWindowMinimumSide) {
                main_ = event.xmap.window;
                return showsPicture();
            }
        } else if (event.type == damageEventBase_ + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // Cleared before reading back, so drawing that follows the read reports anew.
            XDamageSubtract(x_.display(), damage.damage, None, None);
            return main_ && damage.drawable == main_ && showsPicture();
        }
        return false;
    }

    bool showsPicture() {
        colours_ = distinctColours(x_.grab(main_));
        return colours_ >= minColours_;
    }

    XSession& x_;
    std::size_t minColours_;
    int damageEventBase_ = 0;
    std::map<Window, Damage> damages_;
    Window main_ = 0;
    std::size_t colours_ = 0;
};

// Whether the program has ended, leaving it to be reaped with its resource usage.
bool hasEnded(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child;
}

pid_t spawn(const Options& options) {
    pid_t child = 0;
    if (posix_spawnp(&child, options.command[0], nullptr, nullptr, options.command.data(),
                     environ) != 0)
        throw std::runtime_error(std::string("cannot start ") + options.command[0]);
    return child;
}

// Asks the window to close and waits for the program to end; kills it when it does not.
ChildExit closeAndReap(XSession& x, Window window, pid_t child) {
    if (window)
        x.requestClose(window);
    const double deadline = monotonicMs() + 10000;
    while (monotonicMs() < deadline) {
        if (const auto exited = reap(child, WNOHANG))
            return *exited;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGKILL);
    return reap(child, 0).value_or(ChildExit{-1, 0});
}

int run(const Options& options) {
    XSession x;
    XSetErrorHandler(ignoreXErrors);
    FrameWatcher watcher(x, options.minColours);
    const double start = monotonicMs();
    const pid_t child = spawn(options);
    std::optional<double> shown;
    while (!shown && monotonicMs() - start < options.timeoutMs) {
        watcher.waitForEvents(10);
        shown = watcher.handlePending();
        if (!shown && hasEnded(child))
            break; // ended before showing anything
    }
    if (shown)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(options.settleMs));
    const ChildExit exited = closeAndReap(x, watcher.mainWindow(), child);
    const int status = WIFEXITED(exited.status) ? WEXITSTATUS(exited.status) : -1;
    std::printf("first_frame_ms=%.2f max_rss_kib=%ld exit_status=%d colours=%zu\n",
                shown ? *shown - start : -1.0, exited.maxRssKib, status, watcher.colours());
    return shown && status == 0 ? 0 : 1;
}

} // namespace
} // namespace vantor::bench

int main(int argc, char** argv) {
    try {
        return vantor::bench::run(vantor::bench::parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "firstFrame: %s\n", error.what());
        return 1;
    }
}
