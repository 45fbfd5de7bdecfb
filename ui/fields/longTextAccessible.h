#pragma once

namespace vantor::ui {

// Gives every LongTextEdit an accessible text interface over its whole text, not only
// the window its QLineEdit holds: positions in the interface and in the text events a
// screen reader receives count from the start of the whole text, and the window moving
// sends one cursor event instead of a text change. Installed once, with the program's
// other accessible interfaces (forms/accessibility.h); later calls do nothing.
void installLongTextAccessibility();

} // namespace vantor::ui
