#include "desktop/firstPaint.h"

#include "desktop/errors.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vantor::ui {
namespace {

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget& window, std::function<void()> work)
        : QObject(&window), work_(std::move(work)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint that is starting, of the window and its children, and its
            // flush to the screen come first.
            QTimer::singleShot(0, parent(), [work = std::move(work_)] { guarded(work); });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> work_;
};

} // namespace

void afterFirstPaint(QWidget& window, std::function<void()> work) {
    new FirstPaintWatcher(window, std::move(work));
}

} // namespace vantor::ui
