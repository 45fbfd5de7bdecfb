#pragma once
// Where a top-level window's frame stands. Qt places and sizes the client area; the window
// manager adds its frame around it, and its size is known only once the window has been
// framed. These helpers wait for that once and then correct the client area, so the frame
// ends up where the design puts it. Without a window manager the frame is the client area
// and nothing changes; on Wayland a client cannot place its windows and only the size is
// corrected.

class QRect;
class QWidget;

namespace vantor::ui {

// Keeps outer as the frame's rectangle: the client area is shrunk by the frame's extents
// and the frame moved to outer's corner, once, when the window manager first frames it.
void placeFrame(QWidget& window, const QRect& outer);

// Centres the window's frame on its screen; the client area keeps its size.
void centreFrameOnScreen(QWidget& window);

} // namespace vantor::ui
