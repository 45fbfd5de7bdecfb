#include "fields/figurePainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantor::ui {
namespace {

// QLineEdit's spacing between its contents rectangle and its text.
constexpr int horizontalMargin = 2;

} // namespace

FigurePainter::FigurePainter(QWidget& field) : field_(field) {}

FigurePainter::~FigurePainter() = default;

void FigurePainter::repaintChange(const ShownFigure& before, const ShownFigure& now) {
    layout_.reset();
    // The one before was painted in the same direction.
    if (paintsGlyphsAlone(now) && !before.hasSelection() && fits(before.run.width))
        updatePart(changedPart(before.run, now.run));
    else
        field_.update();
}

// Figures may change faster than the screen shows them: a part already waiting to be
// repainted needs no asking again.
void FigurePainter::updatePart(const QRect& part) {
    if (awaitingPaint_.contains(part))
        return;
    awaitingPaint_ |= part;
    field_.update(awaitingPaint_);
}

void FigurePainter::paint(QPainter& painter, const QRect& exposed, const ShownFigure& shown) {
    awaitingPaint_ = QRect();
    drawPanel(painter, exposed);
    if (!paintsGlyphsAlone(shown)) {
        drawLaidOut(painter, shown);
        return;
    }
    scroll_ = 0; // a text that fits starts where the line does
    drawGlyphs(painter, exposed, shown.run);
}

void FigurePainter::lookChanged() {
    line_.reset();
    panel_.forget();
    cells_.reset(); // before the glyphs it draws
    glyphs_.reset();
    layout_.reset();
}

void FigurePainter::resized() { line_.reset(); }

// Where QLineEdit puts its one line: after its margin.
const FigurePainter::Line& FigurePainter::line() const {
    if (line_)
        return *line_;
    const QStyleOptionFrame option = FigurePanel::optionFor(field_);
    const QRect contents = field_.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field_);
    const QFontMetrics metrics = field_.fontMetrics();
    Line found;
    found.contents = contents;
    found.left = contents.x() + horizontalMargin;
    found.width = contents.width() - 2 * horizontalMargin;
    found.height = metrics.height();
    // A text whose ink is taller than the font's line is centred by its ink.
    found.inkMayBeTaller = metrics.boundingRect(QStringLiteral("0123456789-")).height() > metrics.height();
    found.ascent = metrics.ascent();
    found.exactAscent = QFontMetricsF(field_.font()).ascent();
    return line_.emplace(found);
}

const FigureGlyphs& FigurePainter::glyphs() const {
    if (!glyphs_)
        glyphs_ = std::make_unique<FigureGlyphs>(field_.font());
    return *glyphs_;
}

// As QLineEdit decides whether its text needs scrolling: by its advance alone, however
// far the font's glyphs may reach beyond it.
bool FigurePainter::fits(qreal width) const {
    const Line& at = line();
    return qRound(width) + 1 <= at.width;
}

// Unselected, unscrolled, left to right: the glyphs drawn over the panel are the whole
// picture. Anything else is laid out as QLineEdit lays it out.
bool FigurePainter::paintsGlyphsAlone(const ShownFigure& shown) const {
    return !shown.hasSelection() && field_.layoutDirection() == Qt::LeftToRight && fits(shown.run.width);
}

int FigurePainter::lineLeft() const { return line().left - scroll_; }

// Where QLineEdit puts its line: centred vertically, by the text's ink if that is taller.
int FigurePainter::lineTop(const FigureRun& run) const {
    const Line& at = line();
    const int height =
        at.inkMayBeTaller ? std::max(at.height, field_.fontMetrics().boundingRect(run.text()).height()) : at.height;
    return at.contents.y() + (at.contents.height() - height + 1) / 2;
}

// Where QLineEdit starts a text that fits, left to right.
int FigurePainter::glyphsLeft() const { return line().left; }

// The pixels a glyph of the run may touch, smoothing included, across the field.
std::pair<int, int> FigurePainter::inkOf(const FigureRun& run, int glyph) const {
    const int c = figureCharacterIndex(run.characters[glyph]);
    const qreal x = glyphsLeft() + run.positions[glyph].x();
    return {static_cast<int>(std::floor(x + glyphs().inkLeft(c))) - 1,
            static_cast<int>(std::ceil(x + glyphs().inkRight(c))) + 1};
}

// Where one run differs from the other: from the first glyph that differs to the end of
// the longer run, as far as the ink of either reaches.
QRect FigurePainter::changedPart(const FigureRun& before, const FigureRun& after) const {
    int first = 0;
    while (first < std::min(before.count, after.count) && before.glyphs[first] == after.glyphs[first] &&
           before.positions[first] == after.positions[first])
        ++first;
    if (first == before.count && first == after.count)
        return {};
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    for (const FigureRun* run : {&before, &after})
        for (int glyph = first; glyph < run->count; ++glyph) {
            const auto [from, to] = inkOf(*run, glyph);
            left = std::min(left, from);
            right = std::max(right, to);
        }
    const Line& at = line();
    QRect part(QPoint(left, at.contents.top()), QPoint(right, at.contents.bottom()));
    // Within the panel's paper where the ink stays on it: repainted with its colour alone.
    const QRect paper = panel_.paper();
    if (!paper.isEmpty()) {
        const qreal baseline = lineTop(after) + at.exactAscent;
        const int inkTop = static_cast<int>(std::floor(baseline + glyphs().highestInk())) - 1;
        const int inkBottom = static_cast<int>(std::ceil(baseline + glyphs().lowestInk())) + 1;
        if (inkTop >= paper.top() && inkBottom <= paper.bottom()) {
            part.setTop(paper.top());
            part.setBottom(paper.bottom());
            part &= paper;
        }
    }
    return part & at.contents;
}

// The panel as the style drew it for the field's present look. A repaint inside the
// panel's plain inside needs only that colour.
void FigurePainter::drawPanel(QPainter& painter, const QRect& exposed) {
    if (panel_.follow(field_, painter.device()->devicePixelRatioF(), line().contents))
        cells_.reset(); // drawn on the old panel's paper, in its palette
    panel_.draw(painter, exposed);
}

// Only the glyphs whose ink reaches into what is repainted.
void FigurePainter::drawGlyphs(QPainter& painter, const QRect& exposed, const FigureRun& run) {
    int first = 0;
    while (first < run.count && inkOf(run, first).second < exposed.left())
        ++first;
    int end = first;
    while (end < run.count && inkOf(run, end).first <= exposed.right())
        ++end;
    if (first == end || drawCells(painter, run, first, end))
        return;
    const Line& at = line();
    const int top = lineTop(run);
    if (!at.contents.contains(QRect(at.left, top, at.width, at.height)))
        painter.setClipRect(at.contents);
    QGlyphRun glyphRun;
    glyphRun.setRawFont(glyphs().rawFont());
    glyphRun.setRawData(run.glyphs.data() + first, run.positions.data() + first, end - first);
    painter.setPen(field_.palette().color(QPalette::Text));
    // Where the laid-out line puts its baseline: its ascent need not be whole.
    painter.drawGlyphRun(QPointF(glyphsLeft(), top + at.exactAscent), glyphRun);
}

// The glyphs as copies of their cells, on whole device pixels: possible where every cell
// is known to hold all of its glyph's ink, no two cells meet and all stand on the paper.
// Nothing is drawn otherwise.
bool FigurePainter::drawCells(QPainter& painter, const FigureRun& run, int first, int end) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    const qreal baseline = (lineTop(run) + line().exactAscent) * ratio;
    FigureCells* cells = cellsFor(painter, baseline - std::floor(baseline));
    if (!cells)
        return false;
    const QRect paper(panel_.paper().topLeft() * ratio, panel_.paper().size() * ratio);
    std::array<std::pair<const FigureCell*, QRect>, longestFigure> placed;
    int previousRight = std::numeric_limits<int>::min();
    for (int glyph = first; glyph < end; ++glyph) {
        const qreal x = (glyphsLeft() + run.positions[glyph].x()) * ratio;
        const qreal whole = std::floor(x);
        const qreal sixtyFourths = (x - whole) * 64;
        if (sixtyFourths != std::floor(sixtyFourths))
            return false;
        const FigureCell& cell =
            cells->cell(figureCharacterIndex(run.characters[glyph]), static_cast<int>(sixtyFourths));
        const QRect box(QPoint(static_cast<int>(whole), static_cast<int>(std::floor(baseline))) + cell.offset,
                        cell.image.size());
        if (!cell.usable || (!cell.image.isNull() && (box.left() <= previousRight || !paper.contains(box))))
            return false;
        if (!cell.image.isNull())
            previousRight = box.right();
        placed[glyph - first] = {&cell, box};
    }
    for (int i = 0; i < end - first; ++i)
        if (!placed[i].first->image.isNull())
            painter.drawImage(QPointF(placed[i].second.topLeft()) / ratio, placed[i].first->image);
    return true;
}

// The cells for what the field now paints on, begun anew when that changed (a new font
// comes with an event, a new palette or ratio with a new panel, each of which drops
// them). Only for whole device pixel ratios, at which a cell lands on whole pixels as its
// glyph does.
FigureCells* FigurePainter::cellsFor(const QPainter& painter, qreal baselineFraction) {
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (device->devType() != QInternal::Image || panel_.paper().isEmpty() || ratio != std::floor(ratio))
        return nullptr;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    // A window needs a few dozen: its figures' characters at the fractions in use.
    constexpr qsizetype mostCells = 128;
    // The panel's look holds the rest of the cells' look: a new one drops them.
    if (cells_ && cells_->look().format == format && cells_->look().baselineFraction == baselineFraction &&
        cells_->size() < mostCells)
        return cells_.get();
    const FigureCells::Look look{field_.palette().color(QPalette::Text).rgba(), panel_.paperColour().rgba(),
                                 static_cast<int>(ratio), format, baselineFraction};
    cells_ = std::make_unique<FigureCells>(glyphs(), look);
    return cells_.get();
}

// Laid out, scrolled to keep the caret in view, the selection highlighted.
void FigurePainter::drawLaidOut(QPainter& painter, const ShownFigure& shown) {
    const Line& at = line();
    QTextLine laidOut = layout(shown.run).lineAt(0);
    scrollToCursor(qRound(laidOut.naturalTextWidth()) + 1, shown);
    QList<QTextLayout::FormatRange> selections;
    if (shown.hasSelection()) {
        QTextLayout::FormatRange selected;
        selected.start = std::min(shown.cursor, shown.anchor);
        selected.length = std::abs(shown.cursor - shown.anchor);
        selected.format.setBackground(field_.palette().brush(QPalette::Highlight));
        selected.format.setForeground(field_.palette().brush(QPalette::HighlightedText));
        selections.append(selected);
    }
    painter.setClipRect(at.contents);
    painter.setPen(field_.palette().color(QPalette::Text));
    const QPoint topLeft(lineLeft(), lineTop(shown.run) - (qRound(laidOut.ascent()) - at.ascent));
    layout(shown.run).draw(&painter, topLeft, selections, at.contents);
}

QTextLayout& FigurePainter::layout(const FigureRun& run) const {
    if (layout_)
        return *layout_;
    layout_ = std::make_unique<QTextLayout>(run.text(), field_.font());
    QTextOption option = layout_->textOption();
    option.setTextDirection(field_.layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    layout_->createLine();
    layout_->endLayout();
    return *layout_;
}

// QLineEdit's rule: a text that fits is aligned; a longer one scrolls just enough to show
// the caret, and no further than its end.
void FigurePainter::scrollToCursor(int naturalWidth, const ShownFigure& shown) {
    const int width = line().width;
    const int caret = qRound(layout(shown.run).lineAt(0).cursorToX(shown.cursor));
    if (naturalWidth <= width)
        scroll_ = field_.layoutDirection() == Qt::RightToLeft ? naturalWidth - width + 1 : 0;
    else if (caret - scroll_ >= width)
        scroll_ = caret - width + 1;
    else if (caret - scroll_ < 0 && scroll_ < naturalWidth)
        scroll_ = caret;
    else if (naturalWidth - scroll_ < width)
        scroll_ = naturalWidth - width + 1;
    else
        scroll_ = std::max(0, scroll_);
}

int FigurePainter::positionAt(int x, const ShownFigure& shown) const {
    return layout(shown.run).lineAt(0).xToCursor(x - lineLeft());
}

int FigurePainter::cursorX(int position, const FigureRun& run) const {
    return lineLeft() + qRound(layout(run).lineAt(0).cursorToX(position));
}

QRect FigurePainter::cursorRect(const ShownFigure& shown) const {
    return QRect(cursorX(shown.cursor, shown.run), lineTop(shown.run), 1, line().height);
}

} // namespace vantor::ui
