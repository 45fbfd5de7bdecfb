#include "forms/accessibility.h"

#include "fields/figureFieldAccessible.h"
#include "fields/longTextAccessible.h"
#include "windowless/windowlessAccessible.h"

#include <QAccessible>

namespace vantor::ui {

void installAccessibility() {
    // Qt asks the factories installed last first: the kinds that bring an interface of
    // their own come after the client areas', which would take them for plain fields.
    static const bool installed = [] {
        QAccessible::installFactory(windowlessAccessibleFactory);
        QAccessible::installFactory(figureFieldAccessibleFactory);
        installLongTextAccessibility();
        return true;
    }();
    (void)installed;
}

} // namespace vantor::ui
