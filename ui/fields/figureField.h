#pragma once
// A read-only field showing a figure, which may change at the pointer's rate. To the user
// and to screen readers it is a read-only edit like any other: it takes the focus by click
// and Tab, passes on the keys it has no use for, lets its text be selected with the mouse
// and the keyboard and copied, offers Copy and Select All in its context menu, and reads
// as a read-only text. It is no editor, though, so a new figure costs little: the glyphs
// of the ten digits and the minus sign are looked up once per font and kept drawn
// (ui/figureGlyphs.h), the style's panel is drawn once per look and kept, and only the
// part of the line that changed is repainted.
//
// Its handlers run through the error guard (ui/errors.h): what fails in one is reported,
// and the field goes on showing the figure it showed before (or, where a new font's glyphs
// could not be had, nothing until the next figure).
//
// The field must stand on a plain background of its palette's Window colour.

#include "fields/figureGlyphs.h"

#include <QBasicTimer>
#include <QBrush>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QMenu;
class QStyleOptionFrame;
class QTextLayout;

namespace vantor::ui {

class FigureField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(bool readOnly READ isReadOnly)

public:
    explicit FigureField(QWidget* parent = nullptr);
    ~FigureField() override;

    // Shows the figure in decimal, with a leading '-' when negative. A new figure clears
    // the selection, as a new text does in any edit; the same figure again leaves the
    // field as it is.
    void showFigure(std::int32_t figure);

    QString text() const;
    bool isReadOnly() const { return true; }
    int cursorPosition() const { return cursor_; }
    bool hasSelectedText() const { return cursor_ != anchor_; }
    QString selectedText() const;
    // The caret ends up at start + length; a negative length selects backwards.
    void setSelection(int start, int length);
    void selectAll();
    void deselect();
    void copy() const;

    // Copy and Select All, as a read-only edit offers them.
    QMenu* createStandardContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QVariant answerQuery(Qt::InputMethodQuery query) const;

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

    // What the style's panel depends on, besides the font and the style themselves.
    struct PanelState {
        bool enabled, focused, underMouse, active, keyboardFocusChange;
        qint64 palette;
        QPalette::ColorGroup colourGroup;
        QSize size;
        qreal ratio;
        bool operator==(const PanelState&) const = default;
    };
    struct Panel {
        PanelState state;
        QPixmap pixmap;
        QRect paper;        // where it shows one plain colour, inside its frame
        QBrush paperBrush;
    };

    QStyleOptionFrame panelOption() const;
    const Line& line() const;
    const FigureGlyphs& glyphs() const;
    bool fits(qreal width) const;
    bool paintsGlyphsAlone() const;
    int lineLeft() const;
    int lineTop() const;
    int glyphsLeft() const;
    QRect changedPart(const FigureRun& before, const FigureRun& after) const;
    std::pair<int, int> inkOf(const FigureRun& run, int glyph) const;

    void drawPanel(QPainter& painter, const QRect& exposed);
    static void findPaper(Panel& panel, const QRect& contents);
    void drawGlyphs(QPainter& painter, const QRect& exposed);
    bool drawCells(QPainter& painter, int first, int end);
    FigureCells* cellsFor(const QPainter& painter, qreal baselineFraction);
    void drawLaidOut(QPainter& painter);
    QTextLayout& layout() const;
    void scrollToCursor(int naturalWidth);
    void relayFigure();

    int positionAt(int x) const;
    int cursorX(int position) const;
    QRect cursorRect() const;
    void moveCursor(int position, bool extendSelection);
    void selectWordAt(int position);
    int wordStartBefore(int position) const;
    int wordEndAfter(int position) const;
    struct CaretMove {
        int to;
        bool extend;
    };
    std::optional<CaretMove> caretMoveFor(const QKeyEvent& key) const;
    bool isFieldKey(const QKeyEvent& key) const;
    static bool isEditingKey(const QKeyEvent& key);
    void shareSelection() const;
    void tellSelectionChanged();
    void tellTextChanged(const QString& before);
    void updatePart(const QRect& part);

    std::optional<std::int32_t> figure_;
    mutable std::optional<QString> text_; // made from the run when asked for
    FigureRun run_;
    int cursor_ = 0;
    int anchor_ = 0;
    int scroll_ = 0; // how far the line is scrolled left of the contents' start
    QRect awaitingPaint_; // asked to be repainted since the last paint

    mutable std::optional<Line> line_;
    std::optional<Panel> panel_;
    mutable std::unique_ptr<FigureGlyphs> glyphs_;
    std::unique_ptr<FigureCells> cells_; // drawn from glyphs_, so gone before them
    mutable std::unique_ptr<QTextLayout> layout_;

    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
};

} // namespace vantor::ui
