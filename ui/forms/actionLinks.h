#pragma once

#include <QPushButton>

class QAction;
class QMenu;

namespace vantor::ui {

// A push button linked to an action: it shows the action's caption and runs the action
// once when clicked, as the action's menu item does.
class ActionButton : public QPushButton {
public:
    ActionButton(QAction& action, QWidget* parent);

    QAction& action() const { return action_; }

private:
    QAction& action_;
};

// Adds a menu item linked to the action: it shows the action's caption and runs the
// action once when chosen. Returns the item.
QAction* addLinkedItem(QMenu& menu, QAction& action);

} // namespace vantor::ui
