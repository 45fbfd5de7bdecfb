#pragma once

namespace vantor::ui {

// Makes the windowless controls of every client area visible to screen readers and test
// tools, as children of the client area next to its widgets: a label by its caption, a
// picture or shape by its name. Client areas install it themselves.
void installWindowlessAccessibility();

} // namespace vantor::ui
