#pragma once
// A timer that ticks at a fixed interval while it is running. Ticks are never early and
// at most one is pending at a time, so a busy loop can lose ticks but never add them.
// The interface lets tests drive the ticks themselves.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace vantor::ui {

// Raised when the system cannot give the program a timer.
class EOutOfResources : public std::runtime_error {
public:
    EOutOfResources() : std::runtime_error("Not enough timers available") {}
};

class TickTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Raises EOutOfResources when no timer can be had.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void ticked();
};

class PreciseTickTimer : public TickTimer {
public:
    explicit PreciseTickTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer timer_;
};

} // namespace vantor::ui
