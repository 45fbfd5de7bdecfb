#pragma once
// A read-only edit showing a figure that may change at the pointer's rate. To the user and
// to screen readers it is a QLineEdit like any other (focus by click and Tab, key presses,
// selection, copy, context menu, the accessible role of a read-only text), but a change
// costs little: the style's frame is drawn once per look and kept in a pixmap, together
// with the plain background the field stands on, so a repaint copies it instead of
// stroking the frame anew, and nothing beneath the field is repainted with it. A figure
// neither focused nor selected is painted from kept glyphs, looked up once per change
// rather than shaped at every paint as QLineEdit does; it lands on the same pixels (a
// figure's digits and minus sign need no shaping beyond their advances).
//
// The field must stand on a plain background of its palette's Window colour.

#include <QGlyphRun>
#include <QLineEdit>

#include <cstdint>
#include <optional>

namespace vantor::ui {

class FigureField : public QLineEdit {
public:
    explicit FigureField(QWidget* parent = nullptr);

    // Shows the figure in decimal, with a leading '-' when negative. A figure already
    // shown leaves the field as it is: no layout, no repaint, the selection kept.
    void showFigure(std::int32_t figure);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool paintsPlainly(QRect lineRect) const;
    void layOutPainted();

    std::optional<std::int32_t> shownFigure_;
    QString shownText_; // what showFigure last wrote; the edit shares its characters
    // The text as last laid out for painting: its glyphs, side by side, and their width.
    QString paintedText_;
    QFont paintedFont_;
    QGlyphRun painted_;
    qreal paintedWidth_ = 0;
};

} // namespace vantor::ui
