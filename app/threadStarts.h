#pragma once

namespace vantor {

// The status the program ends with when a thread Qt needs could not start.
inline constexpr int threadStartFailedStatus = 71;

// Qt tells of a thread it could not start (as under the limit on processes, ulimit -u)
// only by a warning, and goes on without it: without its X event thread the window stays
// black and takes no input, and without its D-Bus thread building the menu bar waits
// forever. While alive, such a warning ends the program at once with
// threadStartFailedStatus, saying why on the error output, since no window could; every
// other message passes on as before. It is meant for the start-up, when nothing can be
// lost yet.
class ThreadStartGuard {
public:
    ThreadStartGuard();
    ~ThreadStartGuard();
    ThreadStartGuard(const ThreadStartGuard&) = delete;
    ThreadStartGuard& operator=(const ThreadStartGuard&) = delete;
};

} // namespace vantor
