#include "processSetup.h"

#include "desktop/descriptorReserve.h"

#include <csignal>

namespace vantor {

void prepareProcess() {
    // Ignored, the write past the limit fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ui::reserveDescriptors();
}

} // namespace vantor
