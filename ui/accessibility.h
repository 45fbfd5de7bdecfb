#pragma once

class QAccessibleInterface;
class QWidget;

namespace vantor::ui {

// Makes the windowless controls of every client area visible to screen readers and test
// tools, as children of the client area next to its widgets: a label by its caption, a
// picture or shape by its spoken name and description (else its name). A label and the
// field it names (ClientArea::linkLabel) point at each other: the field is labelled by
// the label. Such a field may be any widget that shows its text in a displayText or text
// property and says in a readOnly property whether it takes typing; screen readers see
// it as a text field, read-only or editable, never both. Client areas install it
// themselves.
void installWindowlessAccessibility();

// The accessible label of a field of a client area, or null: for fields that bring an
// accessible interface of their own.
QAccessibleInterface* accessibleLabelOf(const QWidget& field);

} // namespace vantor::ui
