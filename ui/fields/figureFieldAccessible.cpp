/*
 * Matches the object by cast, whatever class name Qt passes; null for others lets Qt try further
 * factories.
 */
#include "fields/figureFieldAccessible.h"

#include "fields/figureField.h"
#include "windowless/windowlessAccessible.h"

namespace vantor::ui {

QAccessibleInterface* figureFieldAccessibleFactory(const QString&, QObject* object) {
    auto* field = qobject_cast<FigureField*>(object);
    return field ? labelledFieldAccessible(*field) : nullptr;
}

} // namespace vantor::ui
