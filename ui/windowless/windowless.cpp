#include "windowless/windowless.h"

#include "windowless/jpeg.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
    void operator()(const PictureLook& look) const {
        // Drawn pixel for pixel from a decode at the device's own resolution: a picture
        // scaled to the logical size and enlarged by the device would look blocky.
        // The device painted on: the window's backing store, or the picture a widget is
        // rendered into.
        const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatio();
        const QSize devicePixels = (QSizeF(rect.size()) * ratio).toSize();
        if (look.shown.size() != devicePixels || look.shown.devicePixelRatio() != ratio) {
            look.shown = QPixmap::fromImage(decodeJpegScaled(look.jpeg, devicePixels));
            look.shown.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(QRectF(rect), look.shown, QRectF(look.shown.rect()));
    }
    void operator()(const LabelLook& look) const {
        painter.setPen(text);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.caption);
    }
};

} // namespace

QPoint pixelAt(QPointF point) {
    return QPoint(static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y())));
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

WindowlessControl& ClientArea::add(WindowlessControl control) {
    controls_.push_back(std::make_unique<WindowlessControl>(std::move(control)));
    update(controls_.back()->rect);
    return *controls_.back();
}

WindowlessControl* ClientArea::controlAt(QPointF clientPos) const {
    return controlOn(pixelAt(clientPos));
}

WindowlessControl* ClientArea::controlOn(QPoint pixel) const {
    const auto top = std::find_if(controls_.rbegin(), controls_.rend(),
                                  [pixel](const auto& c) { return c->rect.contains(pixel); });
    return top == controls_.rend() ? nullptr : top->get();
}

WindowlessControl* ClientArea::mouseTargetAt(QPointF clientPos) const {
    const QPoint pixel = pixelAt(clientPos);
    if (!rect().contains(pixel) || hasChildAt(pixel))
        return nullptr;
    return controlOn(pixel);
}

bool ClientArea::hasChildAt(QPoint pixel) const {
    // Asked on every pointer move. A child can only be hit inside its own rectangle, and
    // most points lie outside every child's: Qt's full search (masks, widgets that let the
    // mouse through, the children's own children) runs only for a point inside one.
    const bool inAChild = std::ranges::any_of(children(), [pixel](const QObject* object) {
        return object->isWidgetType() &&
               static_cast<const QWidget*>(object)->geometry().contains(pixel);
    });
    return inAChild && childAt(pixel);
}

WindowlessControl* ClientArea::control(const QString& name) const {
    const auto found = std::find_if(controls_.begin(), controls_.end(),
                                    [&name](const auto& c) { return c->name == name; });
    return found == controls_.end() ? nullptr : found->get();
}

void ClientArea::linkLabel(const QString& labelName, QWidget& field) {
    labelLinks_.push_back({labelName, &field});
}

const WindowlessControl* ClientArea::labelOf(const QWidget& field) const {
    const auto link = std::ranges::find(labelLinks_, &field, &LabelLink::field);
    return link == labelLinks_.end() ? nullptr : control(link->labelName);
}

QWidget* ClientArea::fieldNamedBy(const WindowlessControl& label) const {
    const auto link = std::ranges::find(labelLinks_, label.name, &LabelLink::labelName);
    return link == labelLinks_.end() ? nullptr : link->field;
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setFont(font());
    for (const auto& control : controls_) {
        if (control->rect.intersects(event->rect()))
            std::visit(Painter{painter, control->rect, palette().color(QPalette::WindowText)},
                       control->look);
    }
}

} // namespace vantor::ui
