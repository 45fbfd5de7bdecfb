#include "events/keys.h"

#include <QKeyEvent>

namespace vantor::ui {

KeyCode keyCode(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: // the keypad's Enter is the same key to the program
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_F1:
        return VK_F1;
    default:
        return VK_OTHER;
    }
}

} // namespace vantor::ui
