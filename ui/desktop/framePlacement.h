#pragma once
// Where a top-level window's frame stands. Qt places and sizes the client area; the window
// manager adds its frame around it, and its size is known only once the window has been
// framed. These helpers wait for that and then correct the client area once, so the frame
// ends up where the design puts it. The correction waits for a framed window the window
// manager leaves as asked (the size the program asked for, not maximised, full screen or
// minimised): one that tiles or maximises the window keeps the geometry it gave, and the
// window is painted at that size. Without a window manager the frame is the client area
// and nothing changes; on Wayland a client cannot place its windows and only the size is
// corrected.

class QRect;
class QWidget;

namespace vantor::ui {

// Keeps outer as the frame's rectangle: the client area is shrunk by the frame's extents
// and the frame moved to outer's corner, once the window manager has framed the window.
void placeFrame(QWidget& window, const QRect& outer);

// Centres the window's frame on its screen; the client area keeps its size.
void centreFrameOnScreen(QWidget& window);

} // namespace vantor::ui
