#pragma once
// The desktop's keyboard conventions for an edit, where Qt's own edit differs from them.

class QWidget;

namespace vantor::ui {

// Alt with a character key types nothing: the program's menus have no access letters, so
// the combination has no meaning (Qt would type the bare letter). Shift+F10 and the Menu
// key open the edit's context menu at its cursor. Every key still reaches the edit's
// key-down handler first.
void followEditKeyConventions(QWidget& edit);

} // namespace vantor::ui
