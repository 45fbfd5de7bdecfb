#pragma once

class QLineEdit;

namespace vantor::ui {

// Opens the edit's standard context menu when the right button is released over it, as
// desktop edits do, instead of on the press: a menu opened on the press would take the
// pointer away from the window while the button is still held.
void openContextMenuOnRelease(QLineEdit& edit);

} // namespace vantor::ui
