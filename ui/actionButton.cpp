/*
 * Copies the action's caption at construction and on every change, and turns each click into one
 * trigger.
 */
#include "actionButton.h"

#include <QAction>

namespace vantor::ui {

ActionButton::ActionButton(QAction& action, QWidget* parent)
    : QPushButton(action.text(), parent), action_(action) {
    connect(&action, &QAction::changed, this, [this] { setText(action_.text()); });
    connect(this, &QPushButton::clicked, &action, [this] { action_.trigger(); });
}

} // namespace vantor::ui
