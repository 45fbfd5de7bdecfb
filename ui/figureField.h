#pragma once
// A read-only edit showing a figure that may change at the pointer's rate. To the user and
// to screen readers it is a QLineEdit like any other (focus by click and Tab, key presses,
// selection, copy, context menu, the accessible role of a read-only text), but a change
// costs little: the style's frame is drawn once per look and kept in a pixmap, together
// with the plain background the field stands on, so a repaint copies it instead of
// stroking the frame anew, and nothing beneath the field is repainted with it. A figure
// neither focused nor selected is laid out unshaped, and painted from glyphs, advances and
// kerned pairs learnt once per font rather than shaped at every paint as QLineEdit does;
// it lands on the same pixels. Where no column holds the ink of more than two neighbouring
// glyphs, a glyph is drawn over the panel, after the glyph before it, once per place and
// kept, and a paint copies the kept glyphs into one image of the field drawn at once.
// With the focus or a selection, QLineEdit lays out and paints the figure itself, shaped.
//
// The field must stand on a plain background of its palette's Window colour.

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <optional>

class QStyleOptionFrame;

namespace vantor::ui {

class FigureField : public QLineEdit {
public:
    explicit FigureField(QWidget* parent = nullptr);

    // Shows the figure in decimal, with a leading '-' when negative. A figure already
    // shown leaves the field as it is: no layout, no repaint, the selection kept.
    void showFigure(std::int32_t figure);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What the plain way of painting draws on, worked out again only when the look changes.
    struct Look {
        QSize size;
        qreal ratio = 0;
        std::uint32_t state = 0;
        qint64 palette = 0;
        QMargins textMargins;
        bool operator==(const Look&) const = default;
    };
    // The font's glyphs for '0' to '9' and then '-'.
    static constexpr qsizetype figureCharacters = 11;
    struct FigureGlyph {
        quint32 index = 0;
        qreal advance = 0;
        int inkStart = 0; // the columns it inks, from the one its origin lies in
        int inkEnd = 0;
        bool inksTwoGlyphsAtMost = false; // a column it inks holds no third glyph's ink
    };
    static constexpr qsizetype noGlyph = 15;
    struct KeptGlyph {
        int column; // of the device image, where the copy starts
        QImage image;
    };

    void shapeWhereQLineEditPaints();
    bool paintsPlainly() const;
    void prepareLook(const QStyleOptionFrame& panel, const Look& look);
    void learnFont();
    void layOutPainted();
    QGlyphRun paintedRun() const;
    void composeFromKeptGlyphs();
    const KeptGlyph& keptGlyph(qsizetype before, qsizetype slot, qreal x);

    std::optional<std::int32_t> shownFigure_;
    QString shownText_; // what showFigure last wrote; the edit shares its characters

    bool lookChanged_ = true; // font or style changed since prepareLook
    Look look_;
    QRect contents_;
    QRect lineRect_; // where QLineEdit puts a short text
    int ascent_ = 0;
    int overhangs_ = 0; // how far the font's glyphs may reach beyond their advances
    bool fontHasFigures_ = false;
    QGlyphRun glyphRun_;   // the font, for the glyphs below
    std::array<FigureGlyph, figureCharacters> glyphs_{};
    // What QLineEdit adds to a glyph's advance when the digit given second follows it.
    std::array<std::array<qreal, figureCharacters - 1>, figureCharacters> kerning_{};
    int keptWidth_ = 0; // device columns from a glyph's origin that a kept glyph holds
    QImage panel_;         // the panel, at the device's ratio
    QImage composed_;      // the panel with the figure's glyphs copied over it
    int composedEnd_ = 0;  // the device column the glyphs' copies reach
    // A glyph as drawn over the panel after the glyph before it, by the two and its place.
    QHash<quint64, KeptGlyph> kept_;

    // The text as last laid out for painting: its glyphs, side by side, and their width.
    QString paintedText_;
    bool paintedIsFigure_ = false;
    bool paintedComposes_ = false; // each of its glyphs inks two glyphs at most
    QVarLengthArray<qsizetype, 11> paintedSlots_;
    QVarLengthArray<qreal, 11> paintedPlaces_; // each glyph's origin
    qreal paintedWidth_ = 0;
};

} // namespace vantor::ui
