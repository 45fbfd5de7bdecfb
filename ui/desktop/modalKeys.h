#pragma once
// Keys for a window that an open modal dialog blocks.
//
// Qt drops every key the window system sends to a blocked window. Wayland compositors
// (mutter, kwin) give the keyboard to whichever window the user clicks, also to a main window
// that an open dialog blocks, and a client cannot take it back; so after such a click the
// dialog would take no key until the user clicked into it.

namespace vantor::ui {

// From now on a key the window system sends to a window blocked by a modal dialog goes to
// that dialog instead, to its focused control, as if typed there. Keys for windows that no
// dialog blocks are left alone.
void handKeysToModalDialogs();

} // namespace vantor::ui
