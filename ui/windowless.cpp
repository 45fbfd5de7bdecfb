/*
 * Keeps a list of windowless controls and paints them onto the one widget that owns them. Controls
 * enter through add, which also schedules their first painting. Painting walks the list from first
 * to last, so later controls cover earlier ones, and controlAt walks it backwards so that a hit
 * finds what is seen on top. Painter's overloads pick the drawing by the type held in the look.
 */
#include "windowless.h"

#include "accessibility.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace vantor::ui {
namespace {

struct Painter {
    QPainter& painter;
    const QRect& rect;
    QColor text;

    void operator()(const EllipseLook& look) const {
        painter.setPen(QPen(look.pen, 1));
        painter.setBrush(Qt::NoBrush);
        // The outline's pixels lie inside the rectangle, touching all four edges.
        painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void operator()(const PictureLook& look) const { painter.drawPixmap(rect, look.stretched); }
    void operator()(const LabelLook& look) const {
        painter.setPen(text);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.caption);
    }
};

} // namespace

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {
    // The static's initializer runs once, when the first client area is built, so later areas do
    // not install it again.
    static const bool accessible = (installWindowlessAccessibility(), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

WindowlessControl& ClientArea::add(WindowlessControl control) {
    // Each control has its own allocation: when the vector grows, only the pointers move.
    controls_.push_back(std::make_unique<WindowlessControl>(std::move(control)));
    update(controls_.back()->rect);
    return *controls_.back();
}

WindowlessControl* ClientArea::controlAt(QPoint clientPos) const {
    const auto top = std::find_if(controls_.rbegin(), controls_.rend(),
                                  [clientPos](const auto& c) { return c->rect.contains(clientPos); });
    return top == controls_.rend() ? nullptr : top->get();
}

WindowlessControl* ClientArea::control(const QString& name) const {
    // Names are not checked for duplicates; the earliest control added under a name is found.
    const auto found = std::find_if(controls_.begin(), controls_.end(),
                                    [&name](const auto& c) { return c->name == name; });
    return found == controls_.end() ? nullptr : found->get();
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    for (const auto& control : controls_) {
        if (control->rect.intersects(event->rect()))
            std::visit(Painter{painter, control->rect, palette().color(QPalette::WindowText)},
                       control->look);
    }
}

} // namespace vantor::ui
