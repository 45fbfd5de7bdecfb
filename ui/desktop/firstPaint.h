#pragma once
// Work a window does not need for its first frame, put off until that frame is on screen.

#include <functional>

class QWidget;

namespace vantor::ui {

// Runs the work once, from the event loop, after the window's first paint has been
// handled (painted and flushed). Nothing happens if the window goes before it is painted.
void afterFirstPaint(QWidget& window, std::function<void()> work);

} // namespace vantor::ui
