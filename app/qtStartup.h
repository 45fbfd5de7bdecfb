#pragma once

namespace vantor {

// The statuses the program ends with when Qt cannot start: no display to connect to (as
// the launcher's own status for a missing graphical session), or a thread it needs.
inline constexpr int noDisplayStatus = 69;
inline constexpr int threadStartFailedStatus = 71;

// Qt tells of a thread it could not start (as under the limit on processes, ulimit -u)
// only by a warning, and goes on without it: without its X event thread the window stays
// black and takes no input, and without its D-Bus thread building the menu bar waits
// forever. Without a display it gives up with a fatal error that advises reinstalling the
// program, and aborts. While alive, either ends the program at once with its status,
// saying why in one sentence on the error output, since no window could; every other
// message passes on as before. It is meant for the start-up, when nothing can be lost yet.
class QtStartupGuard {
public:
    QtStartupGuard();
    ~QtStartupGuard();
    QtStartupGuard(const QtStartupGuard&) = delete;
    QtStartupGuard& operator=(const QtStartupGuard&) = delete;
};

} // namespace vantor
