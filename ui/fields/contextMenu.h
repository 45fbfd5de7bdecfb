#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace vantor::ui {

// Opens the field's context menu, as made by makeMenu, when the right button is released
// over it, as desktop edits do, instead of on the press: a menu opened on the press would
// take the pointer away from the window while the button is still held. A menu asked for
// from the keyboard opens at once, made by makeMenu too, so that it is the same menu.
void openContextMenuOnRelease(QWidget& field, std::function<QMenu*()> makeMenu);

} // namespace vantor::ui
