/*
 * An event filter on the field takes over its context menu requests. Those from the mouse are
 * swallowed, and the right button's release opens the menu instead; other requests open it at
 * once. Both ways end in popUpAt(), which has makeMenu build the menu anew each time.
 */
#include "fields/contextMenu.h"

#include "desktop/errors.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace vantor::ui {
namespace {

class ContextMenuOnRelease : public QObject {
public:
    ContextMenuOnRelease(QWidget& field, std::function<QMenu*()> makeMenu)
        : QObject(&field), field_(field), makeMenu_(std::move(makeMenu)) {
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            // The mouse's menu opens on the release; one asked for by a key, at once.
            const auto& request = static_cast<const QContextMenuEvent&>(*event);
            if (request.reason() != QContextMenuEvent::Mouse)
                popUpAt(request.globalPos());
            // Taken in both cases, so that the field's own handler does not open a second menu.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto& release = static_cast<const QMouseEvent&>(*event);
            if (release.button() == Qt::RightButton &&
                field_.rect().contains(release.position().toPoint()))
                popUpAt(release.globalPosition().toPoint());
        }
        return false;
    }

private:
    void popUpAt(QPoint globalPos) {
        guarded([&] {
            QMenu* menu = makeMenu_();
            // popup() returns while the menu is still open, so the menu must delete itself on
            // closing.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(globalPos);
        });
    }

    QWidget& field_;
    std::function<QMenu*()> makeMenu_;
};

} // namespace

void openContextMenuOnRelease(QWidget& field, std::function<QMenu*()> makeMenu) {
    // The field owns the filter as its parent and deletes it.
    new ContextMenuOnRelease(field, std::move(makeMenu));
}

} // namespace vantor::ui
