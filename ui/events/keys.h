#pragma once
// Key codes of the program's handlers. Qt's key values differ from the codes the program
// reasons in, so every handler asks keyCode() and compares with these names.

class QKeyEvent;

namespace vantor::ui {

enum KeyCode : int {
    VK_BACK = 8,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_OTHER = 0, // any key the program gives no meaning to
};

// The program's code for a key press; modifiers are not part of it.
KeyCode keyCode(const QKeyEvent& event);

} // namespace vantor::ui
