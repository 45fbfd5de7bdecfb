#include "events/tickTimer.h"

namespace vantor::ui {

PreciseTickTimer::PreciseTickTimer(std::chrono::milliseconds interval, QObject* parent)
    : TickTimer(parent) {
    // Qt's default coarse timer may fire up to 5% early, which would add ticks.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &TickTimer::ticked);
}

void PreciseTickTimer::start() {
    timer_.start();
    if (!timer_.isActive())
        throw EOutOfResources();
}

void PreciseTickTimer::stop() { timer_.stop(); }

bool PreciseTickTimer::isActive() const { return timer_.isActive(); }

} // namespace vantor::ui
