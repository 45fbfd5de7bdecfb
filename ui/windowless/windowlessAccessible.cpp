/*
 * Presents a client area, its windowless controls and its fields to screen readers. The factory
 * makes the interfaces of areas and fields when Qt asks for them. Windowless controls are no
 * QObjects that a factory could be given, so the area's interface makes theirs on first request
 * and deletes them with itself. They are made in the order of the area's control list, so that a
 * position in one list is the same position in the other. Labels and fields report each other as
 * relations, both found through the area's label links.
 */
#include "windowless/windowlessAccessible.h"

#include "windowless/windowless.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace vantor::ui {
namespace {

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

QAccessibleInterface* labelOf(const QWidget& field);

// One windowless control as a leaf of the accessibility tree. It reads the control at each call
// and caches nothing, so a changed caption or rectangle shows at the next query.
class WindowlessAccessible : public QAccessibleInterface {
public:
    WindowlessAccessible(ClientArea& area, const WindowlessControl& control)
        : area_(&area), control_(&control) {}

    bool isValid() const override { return !area_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(area_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            // A label's caption wins even over a spoken name.
            if (const auto* label = std::get_if<LabelLook>(&control_->look))
                return label->caption;
            return control_->spokenName.isEmpty() ? control_->name : control_->spokenName;
        case QAccessible::Description:
            return control_->description;
        default:
            return {};
        }
    }

    Relations relations(QAccessible::Relation match) const override {
        // The argument is a set of flags, so the bit is tested and not the whole value compared.
        QWidget* field = area_ && (match & QAccessible::Labelled) ? area_->fieldNamedBy(*control_) : nullptr;
        if (!field)
            return {};
        return {{QAccessible::queryAccessibleInterface(field), QAccessible::Labelled}};
    }

    QRect rect() const override {
        // Screen coordinates: only the corner is mapped. A control at (10, 20) in an area whose
        // origin is at (300, 400) on the screen reports (310, 420) and its own size.
        return area_ ? QRect(area_->mapToGlobal(control_->rect.topLeft()), control_->rect.size()) : QRect();
    }

    QAccessible::Role role() const override {
        return std::holds_alternative<LabelLook>(control_->look) ? QAccessible::StaticText
                                                                : QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        // A control has no visibility of its own and follows the area, which also counts as
        // invisible while a parent is hidden.
        state.invisible = !area_ || !area_->isVisible();
        return state;
    }

private:
    // Turns null when the area is destroyed. The area owns the control too, so this pointer tells
    // whether the one below can still be used.
    QPointer<ClientArea> area_;
    const WindowlessControl* control_;
};

// The client area's widgets come first, then its windowless controls in creation order.
class ClientAreaAccessible : public QAccessibleWidget {
public:
    explicit ClientAreaAccessible(ClientArea& area) : QAccessibleWidget(&area, QAccessible::Client) {}
    // No QObject stands behind these interfaces whose end would remove them from Qt's registry, so
    // they are removed and deleted by id here.
    ~ClientAreaAccessible() override {
        for (QAccessible::Id id : children_)
            QAccessible::deleteAccessibleInterface(id);
    }
    // A copy would delete the same ids a second time.
    ClientAreaAccessible(const ClientAreaAccessible&) = delete;
    ClientAreaAccessible& operator=(const ClientAreaAccessible&) = delete;

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(area().controls().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // With three widgets and two controls, indexes 0 to 2 are widgets, 3 and 4 are controls 0
        // and 1, and 5 gives null.
        const auto windowless = static_cast<std::size_t>(index - widgets);
        return windowless < area().controls().size() ? windowlessChild(windowless) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searching the interfaces made so far is enough: a caller cannot hold one that was never
        // made.
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* interfaceOf(const WindowlessControl& control) const {
        const auto& controls = area().controls();
        // Compared by address, since two controls may share a name.
        const auto found = std::find_if(controls.begin(), controls.end(),
                                        [&control](const auto& c) { return c.get() == &control; });
        return found == controls.end() ? nullptr
                                       : windowlessChild(static_cast<std::size_t>(found - controls.begin()));
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Widgets lie above the windowless controls; among those, later ones lie above.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* widget = QAccessibleWidget::child(i);
            if (widget && widget->rect().contains(x, y))
                return widget;
        }
        // The point and the widgets' accessible rectangles are in screen coordinates, the
        // controls' rectangles in the area's, hence the mapping.
        const WindowlessControl* hit = area().controlAt(area().mapFromGlobal(QPoint(x, y)));
        return hit ? interfaceOf(*hit) : nullptr;
    }

private:
    ClientArea& area() const { return *static_cast<ClientArea*>(widget()); }

    // The index must be below the number of controls. Missing interfaces are made in order up to
    // it, never just the one asked for: a first request for index 2 makes 0, 1 and 2. This keeps
    // positions matched to the control list, which relies on controls being appended and not
    // removed or reordered.
    QAccessibleInterface* windowlessChild(std::size_t index) const {
        while (children_.size() <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new WindowlessAccessible(area(), *area().controls()[children_.size()])));
        return QAccessible::accessibleInterface(children_[index]);
    }

    // Mutable because const queries fill it on demand.
    mutable std::vector<QAccessible::Id> children_;
};

// A field named by a windowless label. Qt's own interfaces for its edits find only
// labels that are widgets, and call a read-only edit editable too; this one reads what
// it needs from the field's properties, so it serves any kind of field.
class LabelledFieldAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit LabelledFieldAccessible(QWidget& field) : QAccessibleWidget(&field, QAccessible::EditableText) {}

    // The result travels as an untyped pointer, so each cast must first select the right base of
    // this object. Read-only is checked at each call, as the property can change during the
    // field's life.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !readOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? shown() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = readOnly();
        state.editable = !readOnly();
        // Read from the input hint and not from an echo mode, so a field of any class that sets
        // the hint counts as masked.
        state.passwordEdit = widget()->inputMethodHints().testFlag(Qt::ImhHiddenText);
        state.selectable = true;
        return state;
    }

    Relations relations(QAccessible::Relation match) const override {
        Relations found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label)
            if (QAccessibleInterface* label = labelOf(*widget()))
                found.append({label, QAccessible::Label});
        return found;
    }

    // The text, as shown: a masked field gives its mask characters, never what was typed.
    QString text(int startOffset, int endOffset) const override {
        // The end offset is exclusive: 2 to 5 of "abcdef" gives "cde".
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // The caret and the selection, through what every text widget tells an input method.
    int cursorPosition() const override { return query(Qt::ImCursorPosition); }
    // An empty selection moves the caret alone.
    void setCursorPosition(int position) override { select(position, position); }
    // The anchor may lie after the caret: with the anchor at 7 and the caret at 3, the selection
    // is reported as 3 to 7. There is at most one selection, so the index is ignored.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = std::min(query(Qt::ImAnchorPosition), cursorPosition());
        *endOffset = std::max(query(Qt::ImAnchorPosition), cursorPosition());
    }
    int selectionCount() const override { return query(Qt::ImAnchorPosition) == cursorPosition() ? 0 : 1; }
    // The field holds a single selection, so this replaces the current one.
    void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
    void removeSelection(int) override { select(cursorPosition(), cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override { select(startOffset, endOffset); }

    // Computed from font widths: the character starts at the left edge of the contents plus the
    // width of the text before it, and takes the full height of the contents. An offset at the end
    // gives zero width.
    QRect characterRect(int offset) const override {
        const QFontMetrics metrics(widget()->font());
        const QString before = shown().left(offset);
        const QRect inside = widget()->contentsRect();
        const QPoint topLeft = widget()->mapToGlobal(inside.topLeft());
        return QRect(topLeft.x() + metrics.horizontalAdvance(before), topLeft.y(),
                     metrics.horizontalAdvance(shown().mid(offset, 1)), inside.height());
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is one run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    // Inserting is replacing an empty range: offset 3 replaces 3 to 3.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        // A caller may still hold the editing interface from before the field became read-only.
        if (readOnly())
            return;
        // Edits the real text, not the shown one, or mask characters would be written back into
        // the field. Replacing 2 to 4 of "abcdef" with "X" gives "abXef".
        QString typed = widget()->property("text").toString();
        typed.replace(startOffset, endOffset - startOffset, text);
        widget()->setProperty("text", typed);
    }

private:
    // A widget without the property counts as editable, since an invalid variant converts to
    // false.
    bool readOnly() const { return widget()->property("readOnly").toBool(); }

    // A query the widget does not answer gives 0.
    int query(Qt::InputMethodQuery what) const { return widget()->inputMethodQuery(what).toInt(); }

    // As an input method moves the caret: the selection runs from start to end, the
    // caret at its end.
    void select(int startOffset, int endOffset) {
        // The length is signed: from 7 to 3 it is -4, which leaves the caret at 3. The event
        // carries no text, so the content stays as it is, and it is sent at once, so a query right
        // after sees the new caret.
        QInputMethodEvent moved(QString(), {{QInputMethodEvent::Selection, startOffset, endOffset - startOffset}});
        QCoreApplication::sendEvent(widget(), &moved);
    }

    QString shown() const {
        // The test is for a missing property, not an empty one: a field that displays nothing for
        // its input gives an empty text here and does not fall back to what was typed.
        const QVariant display = widget()->property("displayText");
        return (display.isValid() ? display : widget()->property("text")).toString();
    }
};

// Looks at the direct parent only; a widget nested deeper gives null.
ClientArea* clientAreaOf(const QWidget& widget) { return qobject_cast<ClientArea*>(widget.parentWidget()); }

// A field of a client area: one of its widgets that can be read-only (a button cannot).
bool isField(const QWidget& widget) {
    return clientAreaOf(widget) && widget.metaObject()->indexOfProperty("readOnly") >= 0;
}

QAccessibleInterface* labelOf(const QWidget& field) {
    ClientArea* area = clientAreaOf(field);
    const WindowlessControl* label = area ? area->labelOf(field) : nullptr;
    if (!label)
        return nullptr;
    // The cast holds only if the factory below made the area's interface, so the factory must be
    // installed before an area is first queried.
    auto* areaInterface = static_cast<ClientAreaAccessible*>(QAccessible::queryAccessibleInterface(area));
    return areaInterface->interfaceOf(*label);
}

} // namespace

// The class name Qt passes is ignored; the object itself decides. Null leaves the object to Qt's
// other factories.
QAccessibleInterface* windowlessAccessibleFactory(const QString&, QObject* object) {
    if (auto* area = qobject_cast<ClientArea*>(object))
        return new ClientAreaAccessible(*area);
    // Decided by what the widget is, not by whether its label is linked yet: an interface,
    // once made, is kept for the widget's life.
    if (auto* widget = qobject_cast<QWidget*>(object); widget && isField(*widget))
        return new LabelledFieldAccessible(*widget);
    return nullptr;
}

// Makes a new interface at each call, without the test for a field that the factory applies.
QAccessibleInterface* labelledFieldAccessible(QWidget& field) { return new LabelledFieldAccessible(field); }

QAccessibleInterface* accessibleLabelOf(const QWidget& field) { return labelOf(field); }

} // namespace vantor::ui
