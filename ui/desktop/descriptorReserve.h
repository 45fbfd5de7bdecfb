#pragma once
// Descriptors kept back for telling the user about a failure. Out of file descriptors, a
// message box could not be shown at all: Qt needs a few more to map and paint it, and
// without them it waits for the display server for ever. The program holds a few from
// start-up and lets them go while a box is up.

namespace vantor::ui {

// Takes the reserve; once, at start-up, before anything else can use the descriptors up.
void reserveDescriptors();

// The reserve let go for the guard's lifetime, and taken back after it (as far as
// descriptors are free again by then).
class ScopedReserveRelease {
public:
    ScopedReserveRelease() noexcept;
    ~ScopedReserveRelease();
    ScopedReserveRelease(const ScopedReserveRelease&) = delete;
    ScopedReserveRelease& operator=(const ScopedReserveRelease&) = delete;

private:
    bool released_;
};

} // namespace vantor::ui
