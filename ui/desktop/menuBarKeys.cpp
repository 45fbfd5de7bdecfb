#include "desktop/menuBarKeys.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOption>
#include <QKeyEvent>

#include <utility>

namespace vantor::ui {
namespace {

// Qt's styles mark the title keyboard navigation is on as selected but draw it like any
// other until its menu opens; this draws it like an open menu's title.
class KeyboardHighlightStyle : public QProxyStyle {
public:
    KeyboardHighlightStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem highlighted = *item;
            highlighted.state |= State_Sunken;
            QProxyStyle::drawControl(element, &highlighted, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The menu bar enters and leaves keyboard navigation on a tap of Alt, which it hears
// through the window's focused control; F10 is the same tap, handed in once the
// shortcut's own event is over.
void tapAlt(QMenuBar& bar) {
    QWidget* focused = QApplication::focusWidget();
    QObject* target = focused ? focused : bar.window();
    for (const auto& [type, modifiers] : {std::pair{QEvent::ShortcutOverride, Qt::AltModifier},
                                          std::pair{QEvent::KeyPress, Qt::AltModifier},
                                          std::pair{QEvent::KeyRelease, Qt::NoModifier}})
        QCoreApplication::postEvent(target, new QKeyEvent(type, Qt::Key_Alt, modifiers));
}

} // namespace

void navigateMenuBarByKeyboard(QMenuBar& bar) {
    auto* style = new KeyboardHighlightStyle;
    style->setParent(&bar);
    bar.setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar.window());
    QObject::connect(f10, &QShortcut::activated, &bar, [&bar] { tapAlt(bar); });
}

} // namespace vantor::ui
