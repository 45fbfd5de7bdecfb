#include "menuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOption>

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

// The menu bar enters and leaves keyboard navigation on a tap of Alt; F10 is the same tap.
void tapAlt(QMenuBar& bar) {
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QObject& filter = bar;
    filter.eventFilter(&bar, &press);
    filter.eventFilter(&bar, &release);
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
