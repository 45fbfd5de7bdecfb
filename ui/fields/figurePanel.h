#pragma once
// The style's panel of a read-only line edit, behind a figure field: its frame and its
// background as the style draws them, drawn once per look and kept, and the plain paper
// inside the frame, where a repaint needs only the paper's colour and a character drawn
// on that colour may be copied as it is. It needs Qt alone, nothing of figures.

#include <QBrush>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <optional>

class QPainter;
class QStyleOptionFrame;
class QWidget;

namespace vantor::ui {

class FigurePanel {
public:
    // What the style is told of a read-only line edit over the whole field; it also says
    // where the style puts the edit's contents.
    static QStyleOptionFrame optionFor(const QWidget& field);

    // Makes the panel the field's present look, asking the style only when the look is not
    // the one drawn last; the paper is looked for within the contents. True when the look
    // changed.
    bool follow(const QWidget& field, qreal ratio, const QRect& contents);
    void draw(QPainter& painter, const QRect& exposed) const;
    // The field's pixels where the panel shows one plain colour; empty where none was found
    // or nothing is drawn yet.
    QRect paper() const { return paper_; }
    QColor paperColour() const { return paperBrush_.color(); }
    // A new style or font: the next look is drawn anew.
    void forget();

private:
    // What the panel depends on, besides the style and the font.
    struct State {
        bool enabled, focused, underMouse, active, keyboardFocusChange;
        qint64 palette;
        QPalette::ColorGroup colourGroup;
        QSize size;
        qreal ratio;
        bool operator==(const State&) const = default;
    };

    void findPaper(const QRect& contents);

    std::optional<State> state_;
    QPixmap pixmap_;
    QRect paper_;
    QBrush paperBrush_;
};

} // namespace vantor::ui
