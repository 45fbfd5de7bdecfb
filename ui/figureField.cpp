#include "figureField.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFrame>

#include <memory>

namespace vantor::ui {
namespace {

// The application's style, except that a line edit's panel is drawn from a cache of
// opaque pixmaps: the panel as the style draws it over the palette's Window colour.
class CachedPanelStyle : public QProxyStyle {
public:
    // A base style of its own, of the application style's kind: a proxy owns its base.
    CachedPanelStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelLineEdit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->drawPixmap(option->rect.topLeft(), panel(*option, painter->device()->devicePixelRatioF(), widget));
    }

private:
    struct Look {
        QSize size;
        qreal ratio;
        std::uint32_t state;
        qint64 palette;
        int lineWidth;
        bool operator==(const Look&) const = default;
        friend size_t qHash(const Look& look, size_t seed = 0) {
            return qHashMulti(seed, look.size.width(), look.size.height(), look.ratio, look.state,
                              look.palette, look.lineWidth);
        }
    };

    QPixmap panel(const QStyleOption& option, qreal ratio, const QWidget* widget) const {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option);
        const Look look{option.rect.size(), ratio, static_cast<std::uint32_t>(option.state),
                        option.palette.cacheKey(), frame ? frame->lineWidth : 0};
        if (const auto found = cache_.constFind(look); found != cache_.cend())
            return *found;
        // Looks come and go with focus and palette changes; a handful is all a window has.
        constexpr qsizetype mostLooks = 32;
        if (cache_.size() >= mostLooks)
            cache_.clear();
        QPixmap pixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(option.palette.color(QPalette::Window));
        QPainter painter(&pixmap);
        std::unique_ptr<QStyleOption> moved(frame ? new QStyleOptionFrame(*frame) : new QStyleOption(option));
        moved->rect.moveTopLeft(QPoint(0, 0));
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, moved.get(), &painter, widget);
        painter.end();
        return *cache_.insert(look, pixmap);
    }

    mutable QHash<Look, QPixmap> cache_;
};

// One style for every figure field of the application, gone with the application.
QStyle* cachedPanelStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CachedPanelStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

FigureField::FigureField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setStyle(cachedPanelStyle());
    // The cached panel covers every pixel of the field, its background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FigureField::showFigure(std::int32_t figure) {
    const QString current = text();
    // The common case, the same figure again, without formatting it.
    if (figure == shownFigure_ && current.constData() == shownText_.constData())
        return;
    shownFigure_ = figure;
    shownText_ = QString::number(figure);
    if (current != shownText_)
        setText(shownText_);
}

} // namespace vantor::ui
