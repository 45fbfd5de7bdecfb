#include "desktop/descriptorReserve.h"

#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace vantor::ui {
namespace {

// Enough for a box's window, its backing store and the font files it may still open.
std::array<int, 8> reserve{-1, -1, -1, -1, -1, -1, -1, -1};
bool reserved = false;

void takeReserve() noexcept {
    for (int& fd : reserve)
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void letReserveGo() noexcept {
    for (int& fd : reserve)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

} // namespace

void reserveDescriptors() {
    reserved = true;
    takeReserve();
}

ScopedReserveRelease::ScopedReserveRelease() noexcept : released_(reserved) {
    if (released_)
        letReserveGo();
}

ScopedReserveRelease::~ScopedReserveRelease() {
    if (released_)
        takeReserve();
}

} // namespace vantor::ui
