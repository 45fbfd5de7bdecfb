#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace vantor::ui {

// The accessible interface of a figure field, for QAccessible::installFactory: a text
// field, read-only or editable as the field is, named by its windowless label where it
// has one. Qt knows nothing of the widget, so it is one wherever it stands.
QAccessibleInterface* figureFieldAccessibleFactory(const QString& className, QObject* object);

} // namespace vantor::ui
