#include "fields/figureGlyphs.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::ui {
namespace {

constexpr QLatin1StringView figureCharacterSet("0123456789-");

// The smallest rectangle holding every pixel unlike the picture's top left one.
QRect inkWithin(const QImage& image) {
    const QImage pixels = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const QRgb paper = pixels.pixel(0, 0);
    int left = pixels.width(), right = -1, top = pixels.height(), bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (row[x] != paper) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

int figureCharacterIndex(char c) { return c == '-' ? 10 : c - '0'; }

FigureGlyphs::FigureGlyphs(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font)) {
    const QList<quint32> indexes = raw_.glyphIndexesForString(QString(figureCharacterSet));
    const QFontMetricsF metrics(font_);
    for (int c = 0; c < figureCharacters; ++c) {
        index_[c] = indexes.value(c);
        advance_[c] = metrics.horizontalAdvance(figureCharacterSet[c]);
        const QRectF ink = metrics.boundingRect(figureCharacterSet[c]);
        inkLeft_[c] = ink.left();
        inkRight_[c] = ink.right();
        highestInk_ = std::min(highestInk_, ink.top());
        lowestInk_ = std::max(lowestInk_, ink.bottom());
    }
    kerning_.fill(std::numeric_limits<qreal>::quiet_NaN());
    measureKerning();
}

// Every pair side by side, a space after each, laid out once: how far the layout moves a
// pair's second glyph from where the first one's advance alone would put it. Pairs the
// layout did not give one glyph a character are left to be asked one by one.
void FigureGlyphs::measureKerning() {
    QString pairs;
    for (QChar left : figureCharacterSet)
        for (QChar right : figureCharacterSet)
            pairs += QString(left) + right + QLatin1Char(' ');
    QTextLayout layout(pairs, font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QPointF> positions;
    for (const QGlyphRun& run : layout.glyphRuns())
        positions += run.positions();
    if (positions.size() != pairs.size())
        return;
    for (int pair = 0; pair < figureCharacters * figureCharacters; ++pair)
        kerning_[pair] = positions[3 * pair + 1].x() - positions[3 * pair].x() - advance_[pair / figureCharacters];
}

// How far the font moves the right character of a pair from where its advance alone would
// put it, as the text's layout would.
qreal FigureGlyphs::kerning(int left, int right) const {
    qreal& kern = kerning_[left * figureCharacters + right];
    if (std::isnan(kern)) {
        const QString pair = QString(figureCharacterSet[left]) + figureCharacterSet[right];
        kern = QFontMetricsF(font_).horizontalAdvance(pair) - advance_[left] - advance_[right];
    }
    return kern;
}

FigureRun FigureGlyphs::runOf(std::string_view figure) const {
    FigureRun run;
    run.count = static_cast<int>(figure.size());
    qreal x = 0;
    for (int i = 0; i < run.count; ++i) {
        const int c = figureCharacterIndex(figure[i]);
        if (i > 0)
            x += kerning(figureCharacterIndex(figure[i - 1]), c);
        run.characters[i] = figure[i];
        run.glyphs[i] = index_[c];
        run.positions[i] = QPointF(x, 0);
        x += advance_[c];
    }
    run.width = x;
    return run;
}

FigureCells::Slots FigureCells::unmade() {
    Slots none{};
    for (auto& character : none)
        character.fill(-1);
    return none;
}

const FigureCell& FigureCells::cell(int character, int sixtyFourths) {
    qint16& slot = slots_[character][sixtyFourths];
    if (slot < 0) {
        slot = static_cast<qint16>(made_.size());
        made_.push_back(draw(character, sixtyFourths));
    }
    return made_[slot];
}

// The character drawn alone on the paper at the fractions of a pixel, cut to its ink.
FigureCell FigureCells::draw(int character, int sixtyFourths) const {
    const QFontMetrics metrics(glyphs_.font_);
    const int ratio = look_.ratio;
    constexpr int margin = 4; // device pixels around where any ink could land
    const int ascent = metrics.ascent() * ratio;
    QImage probe(qCeil(glyphs_.advance_[character] * ratio) + 2 * margin + 1,
                 (metrics.ascent() + metrics.descent()) * ratio + 2 * margin, look_.format);
    probe.setDevicePixelRatio(ratio);
    probe.fill(look_.paper);
    QPainter painter(&probe);
    painter.setPen(QColor::fromRgba(look_.ink));
    const quint32 glyph = glyphs_.index_[character];
    const QPointF origin;
    QGlyphRun run;
    run.setRawFont(glyphs_.rawFont());
    run.setRawData(&glyph, &origin, 1);
    painter.drawGlyphRun(QPointF(margin + sixtyFourths / 64.0, margin + ascent + look_.baselineFraction) / ratio, run);
    painter.end();
    const QRect ink = inkWithin(probe);
    FigureCell cell;
    cell.usable = ink.isNull() || probe.rect().adjusted(1, 1, -1, -1).contains(ink);
    if (!ink.isNull()) {
        cell.image = probe.copy(ink);
        cell.image.setDevicePixelRatio(ratio);
        cell.offset = ink.topLeft() - QPoint(margin, margin + ascent);
    }
    return cell;
}

} // namespace vantor::ui
