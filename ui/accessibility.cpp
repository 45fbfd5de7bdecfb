/*
 * Lets assistive tools see the controls that a ClientArea paints without widgets. Once the factory
 * is installed, Qt gets an interface for a ClientArea that lists its widgets first and appends one
 * leaf per windowless control. Leaves are made when first asked for, by index or by screen point,
 * and registered with QAccessible; the parent interface keeps their ids and deletes them when it
 * goes.
 */
#include "accessibility.h"

#include "windowless.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>

#include <vector>

namespace vantor::ui {
namespace {

// A leaf with no QObject behind it, so Qt cannot find or cache it by object. When the client area
// is destroyed the QPointer turns null, which makes isValid false and rect empty.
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
        if (kind != QAccessible::Name)
            return {};
        // A label is read by what it shows; other looks fall back to the control's name.
        if (const auto* label = std::get_if<LabelLook>(&control_->look))
            return label->caption;
        return control_->name;
    }

    QRect rect() const override {
        return area_ ? QRect(area_->mapToGlobal(control_->rect.topLeft()), control_->rect.size()) : QRect();
    }

    QAccessible::Role role() const override {
        return std::holds_alternative<LabelLook>(control_->look) ? QAccessible::StaticText
                                                                : QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !area_ || !area_->isVisible();
        return state;
    }

private:
    QPointer<ClientArea> area_;
    const WindowlessControl* control_;
};

// The client area's widgets come first, then its windowless controls in creation order.
class ClientAreaAccessible : public QAccessibleWidget {
public:
    explicit ClientAreaAccessible(ClientArea& area) : QAccessibleWidget(&area, QAccessible::Client) {}
    ~ClientAreaAccessible() override {
        // No QObject's destruction would remove these entries from QAccessible's cache, so they
        // must be deleted here.
        for (QAccessible::Id id : children_)
            QAccessible::deleteAccessibleInterface(id);
    }
    ClientAreaAccessible(const ClientAreaAccessible&) = delete;
    ClientAreaAccessible& operator=(const ClientAreaAccessible&) = delete;

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(area().controls().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // With 3 widgets, index 4 is windowless control 1; an index past the last control gives
        // null.
        const auto windowless = static_cast<std::size_t>(index - widgets);
        return windowless < area().controls().size() ? windowlessChild(windowless) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searching the leaves made so far is enough, as one that was handed out is already
        // registered. Position i here is control i, so with 3 widgets children_[1] is child 4.
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Widgets lie above the windowless controls; among those, later ones lie above.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* widget = QAccessibleWidget::child(i);
            if (widget && widget->rect().contains(x, y))
                return widget;
        }
        // The point comes in screen coordinates, while the lookup works in the client area's own.
        const WindowlessControl* hit = area().controlAt(area().mapFromGlobal(QPoint(x, y)));
        if (!hit)
            return nullptr;
        const auto& controls = area().controls();
        const auto found = std::find_if(controls.begin(), controls.end(),
                                        [hit](const auto& control) { return control.get() == hit; });
        return windowlessChild(static_cast<std::size_t>(found - controls.begin()));
    }

private:
    ClientArea& area() const { return *static_cast<ClientArea*>(widget()); }

    QAccessibleInterface* windowlessChild(std::size_t index) const {
        // Fills the gap in order, so that children_[i] stands for controls()[i]: asking for 2
        // first makes 0, 1 and 2. The index must be below the number of controls. The list is
        // mutable because the const queries fill it.
        while (children_.size() <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new WindowlessAccessible(area(), *area().controls()[children_.size()])));
        return QAccessible::accessibleInterface(children_[index]);
    }

    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* clientAreaFactory(const QString&, QObject* object) {
    if (auto* area = qobject_cast<ClientArea*>(object))
        return new ClientAreaAccessible(*area);
    // Null tells Qt that this factory does not serve the object, so the search goes on elsewhere.
    return nullptr;
}

} // namespace

void installWindowlessAccessibility() { QAccessible::installFactory(clientAreaFactory); }

} // namespace vantor::ui
