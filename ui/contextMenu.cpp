/*
 * An event filter, owned by the line edit it watches, swallows the context menu request that comes
 * from the mouse and opens the menu on the right button's release instead.
 */
#include "contextMenu.h"

#include "longTextEdit.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace vantor::ui {
namespace {

class ContextMenuOnRelease : public QObject {
public:
    explicit ContextMenuOnRelease(QLineEdit& edit) : QObject(&edit), edit_(edit) {
        edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Requests from the keyboard pass through, so the menu key still works.
        if (event->type() == QEvent::ContextMenu)
            return static_cast<const QContextMenuEvent&>(*event).reason() ==
                   QContextMenuEvent::Mouse;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto& release = static_cast<const QMouseEvent&>(*event);
            // The edit holds the mouse during a press, so a release can arrive from outside it;
            // that opens nothing.
            if (release.button() == Qt::RightButton &&
                edit_.rect().contains(release.position().toPoint()))
                popUpAt(release.globalPosition().toPoint());
        }
        return false;
    }

private:
    void popUpAt(QPoint globalPos) {
        auto* longText = dynamic_cast<LongTextEdit*>(&edit_);
        QMenu* menu = longText ? longText->createWholeTextContextMenu() : edit_.createStandardContextMenu();
        // popup returns at once, so the menu has to delete itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }

    QLineEdit& edit_;
};

} // namespace

void openContextMenuOnRelease(QLineEdit& edit) { new ContextMenuOnRelease(edit); }

} // namespace vantor::ui
