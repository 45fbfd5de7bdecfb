#pragma once
// The menu bar from the keyboard: F10, like Alt alone, puts the menu bar into keyboard
// navigation (arrows move, Return or Down opens, Escape leaves; F10 again leaves too), and
// the title that navigation is on is drawn highlighted, as an open menu's title is.

class QMenuBar;

namespace vantor::ui {

void navigateMenuBarByKeyboard(QMenuBar& bar);

} // namespace vantor::ui
