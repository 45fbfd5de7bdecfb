#pragma once
// ui/events: how the program's handlers meet Qt's events. Bindings of handlers to buttons,
// actions and events (here), the key codes the handlers reason in (keys.h) and the timer
// whose ticks the handlers count (tickTimer.h). Its units include Qt, each other and
// ui/desktop (for the error guard); the windowless controls, the fields and the builder
// include them.
//
// Connecting the program's handlers to Qt. Every binding runs its handler through the
// error guard, so no handler needs a try block of its own.

#include "events/keys.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;
class QLineEdit;
class QWidget;

namespace vantor::ui {

class TickTimer;

using Handler = std::function<void()>;
using KeyHandler = std::function<void(KeyCode key, Qt::KeyboardModifiers shift)>;

void onTriggered(QAction& action, Handler handler);
void onClicked(QAbstractButton& button, Handler handler);
void onTicked(TickTimer& timer, Handler handler);

// Every key press that reaches the field, automatic repeats included; the field still
// does its own editing afterwards.
void onKeyDown(QWidget& field, KeyHandler handler);

// The focus moves from the edit to another control of the same window that takes the
// focus (Tab, a click on another edit, the press of a button). Not when a dialog or a menu
// takes the focus, another window is activated, or a control without focus is clicked.
void onExit(QLineEdit& edit, Handler handler);

} // namespace vantor::ui
