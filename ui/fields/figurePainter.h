#pragma once
// How a figure field looks. On the style's panel (fields/figurePanel.h) the figure is drawn
// from its glyphs kept drawn (fields/figureGlyphs.h) wherever they alone are the picture:
// unselected, unscrolled, left to right. Anything else is laid out and drawn as QLineEdit
// draws its text, the selection highlighted and the line scrolled to keep the caret in
// view. The painter also knows where each character lies, for the caret and the pointer,
// and which part of the field a new figure needs repainted.
//
// It paints the widget it is given and knows nothing of the field's behaviour: it needs
// Qt, the panel and the glyphs, never the field's own header.

#include "fields/figureGlyphs.h"
#include "fields/figurePanel.h"

#include <QRect>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

class QPainter;
class QTextLayout;
class QWidget;

namespace vantor::ui {

// What a figure field shows: its figure as glyphs, the caret and the selection's other end.
struct ShownFigure {
    FigureRun run;
    int cursor = 0;
    int anchor = 0;

    bool hasSelection() const { return cursor != anchor; }
};

class FigurePainter {
public:
    explicit FigurePainter(QWidget& field);
    ~FigurePainter();

    // The figure as glyphs in the field's font. Throws where they cannot be had.
    FigureRun runOf(std::string_view figure) const { return glyphs().runOf(figure); }
    // Told of each new figure before anything else is asked: asks for the repaint that
    // showing `now` instead of `before` needs, only the part where their glyphs differ when
    // the glyphs alone were and are the whole picture.
    void repaintChange(const ShownFigure& before, const ShownFigure& now);
    void paint(QPainter& painter, const QRect& exposed, const ShownFigure& shown);

    // Where the text is now painted: the character position nearest to x across the field,
    // and the caret's rectangle.
    int positionAt(int x, const ShownFigure& shown) const;
    QRect cursorRect(const ShownFigure& shown) const;

    // What the painter keeps of the field's look is found again after a new font, style or
    // layout direction, and after a new size.
    void lookChanged();
    void resized();

private:
    // Where the text lies, from the style and the font, kept until either changes.
    struct Line {
        QRect contents;   // what the text is clipped to
        int left = 0;     // the line within it, whose top is lineTop()
        int width = 0;
        int height = 0;
        int ascent = 0;
        qreal exactAscent = 0;
        bool inkMayBeTaller = false; // than the line, for some figure
    };

    const Line& line() const;
    const FigureGlyphs& glyphs() const;
    bool fits(qreal width) const;
    bool paintsGlyphsAlone(const ShownFigure& shown) const;
    int lineLeft() const;
    int lineTop(const FigureRun& run) const;
    int glyphsLeft() const;
    QRect changedPart(const FigureRun& before, const FigureRun& after) const;
    std::pair<int, int> inkOf(const FigureRun& run, int glyph) const;
    void updatePart(const QRect& part);

    void drawPanel(QPainter& painter, const QRect& exposed);
    void drawGlyphs(QPainter& painter, const QRect& exposed, const FigureRun& run);
    bool drawCells(QPainter& painter, const FigureRun& run, int first, int end);
    FigureCells* cellsFor(const QPainter& painter, qreal baselineFraction);
    void drawLaidOut(QPainter& painter, const ShownFigure& shown);
    QTextLayout& layout(const FigureRun& run) const;
    void scrollToCursor(int naturalWidth, const ShownFigure& shown);
    int cursorX(int position, const FigureRun& run) const;

    QWidget& field_;
    int scroll_ = 0; // how far the line is scrolled left of the contents' start
    QRect awaitingPaint_; // asked to be repainted since the last paint

    mutable std::optional<Line> line_;
    FigurePanel panel_;
    mutable std::unique_ptr<FigureGlyphs> glyphs_;
    std::unique_ptr<FigureCells> cells_; // drawn from glyphs_, so gone before them
    mutable std::unique_ptr<QTextLayout> layout_; // of the text shown, gone with each new figure
};

} // namespace vantor::ui
