#pragma once
// What screen readers and test tools see of a client area: its windowless controls as
// children next to its widgets, and its fields named by their windowless labels.

class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

namespace vantor::ui {

// The accessible interfaces of client areas and of their fields, for
// QAccessible::installFactory. A client area's windowless controls are its children next
// to its widgets: a label by its caption, a picture or shape by its spoken name and
// description (else its name). A label and the field it names (ClientArea::linkLabel)
// point at each other: the field is labelled by the label. A field is a widget of the
// client area with a readOnly property; screen readers see it as a text field, read-only
// or editable, never both.
QAccessibleInterface* windowlessAccessibleFactory(const QString& className, QObject* object);

// The interface the factory gives a field, for a kind of field that is one wherever it
// stands. The field shows its text in a displayText or text property and says in a
// readOnly property whether it takes typing.
QAccessibleInterface* labelledFieldAccessible(QWidget& field);

// The accessible label of a field of a client area, or null: for fields that bring an
// accessible interface of their own.
QAccessibleInterface* accessibleLabelOf(const QWidget& field);

} // namespace vantor::ui
