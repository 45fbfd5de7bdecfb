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
#include <cmath>
#include <cstring>
#include <limits>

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

QChar figureCharacter(qsizetype slot) { return QLatin1Char("0123456789-"[slot]); }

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
    // The cached panel covers every pixel of the field, its background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QLineEdit::selectionChanged, this, &FigureField::shapeWhereQLineEditPaints);
    shapeWhereQLineEditPaints();
}

void FigureField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    shapeWhereQLineEditPaints();
}

void FigureField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    shapeWhereQLineEditPaints();
}

// Laying a figure out costs less unshaped, but shaping kerns some pairs of figures ("11"
// in some fonts), so QLineEdit lays its text out shaped where it paints it itself: with
// the focus or a selection. The plain way of painting kerns as shaping does. The rest of
// the font still comes from the parent.
void FigureField::shapeWhereQLineEditPaints() {
    const QFont::StyleStrategy strategy =
        hasFocus() || hasSelectedText() ? QFont::PreferDefault : QFont::PreferNoShaping;
    if (font().styleStrategy() == strategy && font().resolveMask() & QFont::StyleStrategyResolved)
        return;
    QFont shaping;
    shaping.setStyleStrategy(strategy);
    setFont(shaping);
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

bool FigureField::paintsPlainly() const {
    // Anything a user may have changed about the look takes QLineEdit's own way.
    return !hasFocus() && !hasSelectedText() && !text().isEmpty() && echoMode() == Normal &&
           layoutDirection() == Qt::LeftToRight &&
           alignment() == (Qt::AlignLeft | Qt::AlignVCenter);
}

void FigureField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        lookChanged_ = true;
    QLineEdit::changeEvent(event);
}

void FigureField::paintEvent(QPaintEvent* event) {
    if (!paintsPlainly()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const Look look{size(), devicePixelRatioF(), static_cast<std::uint32_t>(panel.state),
                    panel.palette.cacheKey(), textMargins()};
    if (lookChanged_ || look != look_)
        prepareLook(panel, look);
    if (paintedText_ != text())
        layOutPainted();
    // A text wider than its line is scrolled by QLineEdit.
    if (!paintedIsFigure_ || qCeil(paintedWidth_) + 1 + overhangs_ > lineRect_.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (paintedComposes_) {
        composeFromKeptGlyphs();
        painter.drawImage(QPoint(0, 0), composed_);
        return;
    }
    painter.drawImage(QPoint(0, 0), panel_);
    painter.setClipRect(contents_);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawGlyphRun(lineRect_.topLeft() + QPointF(0, ascent_), paintedRun());
}

namespace {

// The columns, from the glyph's origin, that a glyph drawn alone at a whole device pixel
// inks; empty when it inks none.
std::pair<int, int> inkedColumns(const QRawFont& raw, quint32 index, qreal ratio, int height) {
    const int margin = qCeil(raw.pixelSize() * ratio) + 2;
    QImage probe(QSize(3 * margin, 2 * height), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter painter(&probe);
    QGlyphRun glyph;
    glyph.setRawFont(raw);
    glyph.setGlyphIndexes({index});
    glyph.setPositions({QPointF(0, 0)});
    painter.scale(ratio, ratio);
    painter.drawGlyphRun(QPointF(margin / ratio, height / ratio), glyph);
    painter.end();
    int first = probe.width();
    int last = -1;
    for (int y = 0; y < probe.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first - margin, last - margin};
}

} // namespace

void FigureField::prepareLook(const QStyleOptionFrame& panel, const Look& look) {
    const bool fontChanged = lookChanged_ || look.ratio != look_.ratio;
    look_ = look;
    lookChanged_ = false;
    contents_ = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                    .marginsRemoved(textMargins());
    const QFontMetrics metrics = fontMetrics();
    // Where QLineEdit puts a short text: after its margin, centred vertically.
    lineRect_ = QRect(contents_.x() + horizontalMargin,
                      contents_.y() + (contents_.height() - metrics.height() + 1) / 2,
                      contents_.width() - 2 * horizontalMargin, metrics.height());
    ascent_ = metrics.ascent();
    overhangs_ = qMax(0, -metrics.minLeftBearing()) + qMax(0, -metrics.minRightBearing());

    const qreal ratio = look.ratio;
    if (fontChanged)
        learnFont();

    panel_ = QImage(size() * ratio, QImage::Format_RGB32);
    panel_.setDevicePixelRatio(ratio);
    QPainter painter(&panel_);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.end();
    composed_ = panel_.copy();
    composedEnd_ = 0;
    kept_.clear();
    paintedText_ = QString();
}

// What the figures' glyphs are and how far they ink, for the font at the device's ratio.
void FigureField::learnFont() {
    const qreal ratio = look_.ratio;
    const QFontMetrics metrics = fontMetrics();
    const QRawFont raw = QRawFont::fromFont(font());
    const QList<quint32> indexes = raw.glyphIndexesForString(QStringLiteral("0123456789-"));
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    // A character the font lacks is drawn by QLineEdit from another font.
    fontHasFigures_ = indexes.size() == figureCharacters && !indexes.contains(0u);
    for (qsizetype slot = 0; fontHasFigures_ && slot < figureCharacters; ++slot) {
        FigureGlyph& glyph = glyphs_[slot];
        glyph.index = indexes[slot];
        glyph.advance = advances[slot].x();
        const auto [first, last] = inkedColumns(raw, glyph.index, ratio, metrics.height() * qCeil(ratio));
        glyph.inkStart = first;
        // Placed between pixels, its ink may reach one column further.
        glyph.inkEnd = last + 1;
    }
    // QLineEdit's shaping kerns some pairs of figures ("11" in some fonts). A minus sign
    // comes first only.
    QFont shaped = font();
    shaped.setStyleStrategy(QFont::PreferDefault);
    const QFontMetricsF precise(shaped);
    qreal shortestStepToDigit = std::numeric_limits<qreal>::max();
    qreal shortestStepBetweenDigits = shortestStepToDigit;
    qreal longestStep = 0;
    int widestInk = 0;
    for (qsizetype before = 0; fontHasFigures_ && before < figureCharacters; ++before) {
        widestInk = qMax(widestInk, glyphs_[before].inkEnd);
        for (qsizetype digit = 0; digit < figureCharacters - 1; ++digit) {
            const QString pair = QString(figureCharacter(before)) + figureCharacter(digit);
            kerning_[before][digit] = precise.horizontalAdvance(pair) - glyphs_[before].advance -
                                      glyphs_[digit].advance;
            const qreal step = glyphs_[before].advance + kerning_[before][digit];
            shortestStepToDigit = qMin(shortestStepToDigit, step);
            if (before != figureCharacters - 1)
                shortestStepBetweenDigits = qMin(shortestStepBetweenDigits, step);
            longestStep = qMax(longestStep, step);
        }
    }
    // Its ink starts at its origin and ends before the glyph after the next one starts,
    // so a column holds the ink of two glyphs at most, side by side.
    const int twoSteps = qFloor((shortestStepToDigit + shortestStepBetweenDigits) * ratio) - 1;
    for (FigureGlyph& glyph : glyphs_)
        glyph.inksTwoGlyphsAtMost = fontHasFigures_ && glyph.inkStart >= 0 && glyph.inkEnd < twoSteps;
    keptWidth_ = qCeil(longestStep * ratio) + widestInk + 1;
    glyphRun_ = QGlyphRun();
    glyphRun_.setRawFont(raw);

}

void FigureField::layOutPainted() {
    paintedText_ = text();
    paintedIsFigure_ = fontHasFigures_ && isFigureText(paintedText_);
    paintedSlots_.clear();
    paintedPlaces_.clear();
    paintedComposes_ = true;
    paintedWidth_ = 0;
    if (!paintedIsFigure_)
        return;
    qreal x = 0;
    qsizetype before = noGlyph;
    for (const QChar c : std::as_const(paintedText_)) {
        const qsizetype slot = c == QLatin1Char('-') ? figureCharacters - 1 : c.unicode() - u'0';
        if (before != noGlyph)
            x += glyphs_[before].advance + kerning_[before][slot];
        paintedSlots_.append(slot);
        paintedPlaces_.append(x);
        paintedComposes_ = paintedComposes_ && glyphs_[slot].inksTwoGlyphsAtMost;
        before = slot;
    }
    paintedWidth_ = x + glyphs_[before].advance;
}

QGlyphRun FigureField::paintedRun() const {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (qsizetype i = 0; i < paintedSlots_.size(); ++i) {
        glyphs.append(glyphs_[paintedSlots_[i]].index);
        positions.append(QPointF(paintedPlaces_[i], 0));
    }
    QGlyphRun run = glyphRun_;
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

// Glyph by glyph, the columns from the one its origin lies in to as far as any glyph may
// ink or step: its own ink there and any of the glyph before it. The next glyph's copy
// overwrites the columns from its own origin on, and so on: each column ends up as drawn
// with the two glyphs that may ink it. Past the last copy, the panel comes back where the
// figure before reached further.
void FigureField::composeFromKeptGlyphs() {
    const qsizetype stride = composed_.bytesPerLine();
    uchar* const contents = composed_.bits() + qRound(contents_.top() * look_.ratio) * stride;
    const uchar* const panel = panel_.constBits() + qRound(contents_.top() * look_.ratio) * stride;
    const int rows = qRound(contents_.height() * look_.ratio);
    qsizetype before = noGlyph;
    int end = 0;
    for (qsizetype i = 0; i < paintedSlots_.size(); ++i) {
        const qsizetype slot = paintedSlots_[i];
        const KeptGlyph& kept = keptGlyph(before, slot, paintedPlaces_[i]);
        const uchar* from = kept.image.constBits();
        const qsizetype fromStride = kept.image.bytesPerLine();
        const size_t bytes = static_cast<size_t>(kept.image.width()) * sizeof(QRgb);
        uchar* to = contents + kept.column * qsizetype(sizeof(QRgb));
        for (int row = 0; row < rows; ++row, from += fromStride, to += stride)
            std::memcpy(to, from, bytes);
        end = kept.column + kept.image.width();
        before = slot;
    }
    if (end < composedEnd_) {
        const size_t bytes = static_cast<size_t>(composedEnd_ - end) * sizeof(QRgb);
        const qsizetype offset = end * qsizetype(sizeof(QRgb));
        for (int row = 0; row < rows; ++row)
            std::memcpy(contents + row * stride + offset, panel + row * stride + offset, bytes);
    }
    composedEnd_ = end;
}

const FigureField::KeptGlyph& FigureField::keptGlyph(qsizetype before, qsizetype slot, qreal x) {
    // Advances are whole 64ths of a pixel: so is every place a glyph is put.
    const quint64 key = (static_cast<quint64>(before) << 40) | (static_cast<quint64>(slot) << 32) |
                        static_cast<quint32>(qRound(x * 64));
    if (const auto found = kept_.constFind(key); found != kept_.cend())
        return *found;
    // A run counting up meets a few hundred; a bound for one that jumps about.
    constexpr qsizetype mostKept = 4096;
    if (kept_.size() >= mostKept)
        kept_.clear();
    QList<quint32> indexes;
    QList<QPointF> positions;
    if (before != noGlyph) {
        indexes.append(glyphs_[before].index);
        positions.append(QPointF(x - glyphs_[before].advance - kerning_[before][slot], 0));
    }
    indexes.append(glyphs_[slot].index);
    positions.append(QPointF(x, 0));
    QGlyphRun run = glyphRun_;
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    // Within the contents, where QLineEdit clips its text.
    const qreal ratio = look_.ratio;
    const qreal left = (lineRect_.left() + x) * ratio;
    const int first = qMax(qFloor(left), qRound(contents_.left() * ratio));
    const int last = qMin(qFloor(left) + keptWidth_ - 1, qRound((contents_.left() + contents_.width()) * ratio) - 1);
    const QRect columns(first, qRound(contents_.top() * ratio), qMax(0, last - first + 1),
                        qRound(contents_.height() * ratio));
    QImage canvas = panel_.copy(columns);
    canvas.setDevicePixelRatio(ratio);
    QPainter painter(&canvas);
    painter.translate(-QPointF(columns.topLeft()) / ratio);
    painter.setClipRect(contents_);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawGlyphRun(lineRect_.topLeft() + QPointF(0, ascent_), run);
    painter.end();
    return *kept_.insert(key, KeptGlyph{first, canvas});
}

} // namespace vantor::ui
