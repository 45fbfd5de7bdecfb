/*
 * An event filter sees the edit's key presses before the edit handles them. It swallows characters
 * typed with Alt, and turns the keys that ask for a menu into a keyboard context menu event sent
 * to the edit. Other events pass on unchanged.
 */
#include "fields/editKeys.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vantor::ui {
namespace {

bool typesUnderAlt(const QKeyEvent& key) {
    // The emptiness test must come first: at(0) needs a character, and many keys have no text.
    return (key.modifiers() & Qt::AltModifier) && !key.text().isEmpty() && key.text().at(0).isPrint();
}

bool asksForContextMenu(const QKeyEvent& key) {
    // The comparisons below are exact, so the keypad flag would spoil them.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
           (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier);
}

class EditKeyConventions : public QObject {
public:
    explicit EditKeyConventions(QWidget& edit) : QObject(&edit), edit_(edit) { edit.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (typesUnderAlt(key))
            return true;
        if (asksForContextMenu(key)) {
            openContextMenu();
            return true;
        }
        return false;
    }

private:
    void openContextMenu() {
        const QPoint at = edit_.inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft();
        // The event takes the point both in the edit's coordinates and on the screen.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, edit_.mapToGlobal(at));
        QCoreApplication::sendEvent(&edit_, &request);
    }

    QWidget& edit_;
};

} // namespace

void followEditKeyConventions(QWidget& edit) { new EditKeyConventions(edit); }

} // namespace vantor::ui
