#pragma once
// Paints a window at most once a frame. Qt repaints a widget after every event that
// changed it, so a stream of pointer moves, each changing a figure, would repaint the
// window once per move at the pointer's rate, far above what a screen can show. The pacer
// holds a repaint that comes sooner than a frame after the last one and lets it through
// when the frame is due; what changed in between is painted together then.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QWidget;

namespace vantor::ui {

class FramePacer : public QObject {
public:
    static constexpr std::chrono::milliseconds frame{16};

    explicit FramePacer(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void paintHeldFrame();

    QWidget& window_;
    QElapsedTimer sinceLastPaint_;
    // A frame timer of the lightest kind: it runs once a frame while changes come.
    QBasicTimer held_;
    bool releasing_ = false;
};

} // namespace vantor::ui
