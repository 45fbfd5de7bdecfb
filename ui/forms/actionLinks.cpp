#include "forms/actionLinks.h"

#include <QAction>
#include <QMenu>

namespace vantor::ui {

ActionButton::ActionButton(QAction& action, QWidget* parent)
    : QPushButton(action.text(), parent), action_(action) {
    connect(&action, &QAction::changed, this, [this] { setText(action_.text()); });
    connect(this, &QPushButton::clicked, &action, [this] { action_.trigger(); });
}

QAction* addLinkedItem(QMenu& menu, QAction& action) {
    QAction* item = menu.addAction(action.text());
    QObject::connect(&action, &QAction::changed, item, [item, &action] { item->setText(action.text()); });
    QObject::connect(item, &QAction::triggered, &action, [&action] { action.trigger(); });
    return item;
}

} // namespace vantor::ui
