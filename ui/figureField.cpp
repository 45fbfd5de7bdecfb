#include "figureField.h"

#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRawFont>
#include <QStyleOptionFrame>

#include <algorithm>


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
        painter->drawPixmap(option->rect.topLeft(),
                            panel(*option, painter->device()->devicePixelRatioF(), widget));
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
        // The copy keeps the option's own type: styles read a frame's line width from it.
        const auto drawAtOrigin = [&](auto copy) {
            copy.rect.moveTopLeft(QPoint(0, 0));
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, &copy, &painter, widget);
        };
        if (frame)
            drawAtOrigin(QStyleOptionFrame(*frame));
        else
            drawAtOrigin(QStyleOption(option));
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

// QLineEdit's own spacing between its contents rectangle and its text.
constexpr int horizontalMargin = 2;

// What a figure is written with: text that its glyphs side by side show as it is.
bool isFigureText(const QString& text) {
    return std::ranges::all_of(text, [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

} // namespace

FigureField::FigureField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setStyle(cachedPanelStyle());
    // Digits and a minus sign need no shaping: their glyphs side by side are the text. The
    // rest of the font still comes from the parent.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);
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

bool FigureField::paintsPlainly(QRect lineRect) const {
    // Anything a user may have changed about the look takes QLineEdit's own way.
    if (hasFocus() || hasSelectedText() || text().isEmpty() || !isFigureText(text()) ||
        echoMode() != Normal || layoutDirection() != Qt::LeftToRight ||
        alignment() != (Qt::AlignLeft | Qt::AlignVCenter))
        return false;
    // A text wider than its line is scrolled by QLineEdit.
    const QFontMetrics metrics = fontMetrics();
    const int overhangs = qMax(0, -metrics.minLeftBearing()) + qMax(0, -metrics.minRightBearing());
    return qCeil(paintedWidth_) + 1 + overhangs <= lineRect.width();
}

void FigureField::paintEvent(QPaintEvent* event) {
    if (paintedText_ != text() || paintedFont_ != font())
        layOutPainted();
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins());
    const QFontMetrics metrics = fontMetrics();
    // Where QLineEdit puts a short text: after its margin, centred vertically.
    const QRect lineRect(contents.x() + horizontalMargin,
                         contents.y() + (contents.height() - metrics.height() + 1) / 2,
                         contents.width() - 2 * horizontalMargin, metrics.height());
    if (!paintsPlainly(lineRect)) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(contents);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawGlyphRun(lineRect.topLeft() + QPointF(0, metrics.ascent()), painted_);
}

void FigureField::layOutPainted() {
    paintedText_ = text();
    paintedFont_ = font();
    const QRawFont raw = QRawFont::fromFont(paintedFont_);
    const QList<quint32> glyphs = raw.glyphIndexesForString(paintedText_);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    painted_.setRawFont(raw);
    painted_.setGlyphIndexes(glyphs);
    painted_.setPositions(positions);
    paintedWidth_ = x;
}

} // namespace vantor::ui
