#pragma once
// A read-only field showing a figure, which may change at the pointer's rate. To the user
// and to screen readers it is a read-only edit like any other: it takes the focus by click
// and Tab, passes on the keys it has no use for, lets its text be selected with the mouse
// and the keyboard and copied, offers Copy and Select All in its context menu, and reads
// as a read-only text. It is no editor, though, so a new figure costs little: the glyphs
// of the ten digits and the minus sign are looked up once per font, the style's panel is
// drawn once per look and kept, and only the part of the line that changed is repainted.
//
// The field must stand on a plain background of its palette's Window colour.

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <utility>
#include <deque>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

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
    // A figure's characters: the ten digits and the minus sign.
    static constexpr int figureCharacters = 11;
    static constexpr int longestFigure = 11; // "-2147483648"

    // The glyph of each figure character in the field's font, how far it advances and how
    // far each pair is kerned: what laying the text out would give, found once per font.
    struct Glyphs {
        QRawFont raw;
        std::array<quint32, figureCharacters> index{};
        std::array<qreal, figureCharacters> advance{};
        std::array<qreal, figureCharacters> inkLeft{};  // where its ink starts and ends,
        std::array<qreal, figureCharacters> inkRight{}; // from where the glyph is put,
        qreal highestInk = 0; // and how far any reaches above and below the baseline
        qreal lowestInk = 0;
        std::array<qreal, figureCharacters * figureCharacters> kerning{}; // NaN: not yet asked
    };

    // The figure as glyphs side by side, in the line's coordinates.
    struct Run {
        std::array<char, longestFigure> characters{};
        std::array<quint32, longestFigure> glyphs{};
        std::array<QPointF, longestFigure> positions{};
        int count = 0;
        qreal width = 0;
    };

    // Where the text lies, from the style and the font, kept until either changes.
    struct Line {
        QRect contents;   // what the text is clipped to
        QRect rect;       // the line within it, but for its top (lineTop)
        int ascent = 0;
        qreal exactAscent = 0;
        int leftBearing = 0;  // how far the font's glyphs may reach out of their advance,
        int rightBearing = 0; // left and right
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
        QColor paperColour;
    };

    // A figure character as drawn at one fraction of a pixel on the panel's paper: the box
    // of its ink, from the whole pixel where the glyph is put and from the baseline.
    struct Cell {
        QImage image; // null when it has no ink
        QPoint offset;
        bool usable = true; // false: its ink could not be told apart from the paper's edge
    };
    // The cells made for one look of the text; a handful of fractions per character in use.
    struct Cells {
        QRgb ink = 0, paper = 0;
        int ratio = 0;
        QImage::Format format = QImage::Format_Invalid;
        qreal baseline = 0; // in device pixels; its fraction is the cells' own
        std::deque<Cell> made; // keeps its cells in place as it grows
        // Where each character's cell at each 64th of a pixel is in made; -1: not made.
        std::array<std::array<qint16, 64>, figureCharacters> slot = unmade();
        static std::array<std::array<qint16, 64>, figureCharacters> unmade() {
            std::array<std::array<qint16, 64>, figureCharacters> none{};
            for (auto& character : none)
                character.fill(-1);
            return none;
        }
    };

    QStyleOptionFrame panelOption() const;
    const Line& line() const;
    Glyphs& glyphs() const;
    qreal kerning(int left, int right) const;
    void measureKerning(Glyphs& found) const;
    Run runOf(std::string_view text) const;
    bool fits(qreal width) const;
    bool paintsGlyphsAlone() const;
    int lineLeft() const;
    int lineTop() const;
    int glyphsLeft() const;
    QRect changedPart(const Run& before, const Run& after) const;
    std::pair<int, int> inkOf(const Run& run, int glyph) const;

    void drawPanel(QPainter& painter, const QRect& exposed);
    static void findPaper(Panel& panel, const QRect& contents);
    void drawGlyphs(QPainter& painter, const QRect& exposed);
    bool drawCells(QPainter& painter, int first, int end);
    Cells* cellsFor(const QPainter& painter, qreal baseline);
    const Cell& cellOf(Cells& cells, int character, int sixtyFourths) const;
    static QRect inkWithin(const QImage& image);
    void drawLaidOut(QPainter& painter);
    QTextLayout& layout() const;
    void scrollToCursor(int naturalWidth);

    int positionAt(int x) const;
    int cursorX(int position) const;
    QRect cursorRect() const;
    void moveCursor(int position, bool extendSelection);
    void selectWordAt(int position);
    int wordStartBefore(int position) const;
    int wordEndAfter(int position) const;
    bool moveByKey(const QKeyEvent& key);
    static bool isFieldKey(const QKeyEvent& key);
    static bool isEditingKey(const QKeyEvent& key);
    void shareSelection() const;
    void tellSelectionChanged();
    void tellTextChanged(const QString& before);
    void updatePart(const QRect& part);

    std::optional<std::int32_t> figure_;
    mutable std::optional<QString> text_; // made from the run when asked for
    Run run_;
    int cursor_ = 0;
    int anchor_ = 0;
    int scroll_ = 0; // how far the line is scrolled left of the contents' start
    QRect awaitingPaint_; // asked to be repainted since the last paint

    mutable std::optional<Line> line_;
    std::optional<Panel> panel_;
    mutable std::unique_ptr<Cells> cells_;
    mutable std::unique_ptr<Glyphs> glyphs_;
    mutable std::unique_ptr<QTextLayout> layout_;

    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
};

} // namespace vantor::ui
