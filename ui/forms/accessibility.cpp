#include "forms/accessibility.h"

#include "fields/figureFieldAccessible.h"
#include "fields/longTextAccessible.h"
#include "windowless/windowlessAccessible.h"

#include <QAccessible>

namespace vantor::ui {

// Each step is taken once however often this is called: Qt installs a factory once, and
// the long text's installer guards itself.
void installAccessibility() {
    // Qt asks the factories installed last first: the kinds that bring an interface of
    // their own come after the client areas', which would take them for plain fields.
    QAccessible::installFactory(windowlessAccessibleFactory);
    QAccessible::installFactory(figureFieldAccessibleFactory);
    installLongTextAccessibility();
}

} // namespace vantor::ui
