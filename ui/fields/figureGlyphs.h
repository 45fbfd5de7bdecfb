#pragma once
// What makes a figure cheap to show: its characters' glyphs in a font, measured once, and
// each character kept drawn as a small picture of its ink, copied where it is needed.
// It needs Qt alone.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>
#include <deque>
#include <string_view>

namespace vantor::ui {

inline constexpr int longestFigure = 11; // "-2147483648"

// Which of the figure characters, the ten digits and the minus sign, c is: 0 to 10.
int figureCharacterIndex(char c);

// A figure as glyphs side by side, from where its line starts.
struct FigureRun {
    std::array<char, longestFigure> characters{};
    std::array<quint32, longestFigure> glyphs{};
    std::array<QPointF, longestFigure> positions{};
    int count = 0;
    qreal width = 0;

    QString text() const { return QString::fromLatin1(characters.data(), count); }
};

// The glyph of each figure character in a font, how far it advances, where its ink lies
// and how far each pair is kerned: what laying the text out would give, found once.
class FigureGlyphs {
public:
    explicit FigureGlyphs(const QFont& font);

    FigureRun runOf(std::string_view figure) const;

    const QRawFont& rawFont() const { return raw_; }
    // Where the character's ink starts and ends, from where its glyph is put.
    qreal inkLeft(int character) const { return inkLeft_[character]; }
    qreal inkRight(int character) const { return inkRight_[character]; }
    // How far any character's ink reaches above (negative) and below the baseline.
    qreal highestInk() const { return highestInk_; }
    qreal lowestInk() const { return lowestInk_; }

private:
    friend class FigureCells; // draws each character alone from its glyph and advance

    static constexpr int figureCharacters = 11; // the ten digits and the minus sign

    void measureKerning();
    qreal kerning(int left, int right) const;

    QFont font_;
    QRawFont raw_;
    std::array<quint32, figureCharacters> index_{};
    std::array<qreal, figureCharacters> advance_{};
    std::array<qreal, figureCharacters> inkLeft_{};
    std::array<qreal, figureCharacters> inkRight_{};
    qreal highestInk_ = 0;
    qreal lowestInk_ = 0;
    mutable std::array<qreal, figureCharacters * figureCharacters> kerning_{}; // NaN: not yet asked
};

// A figure character as drawn at one fraction of a pixel on plain paper: the box of its
// ink, from the whole pixel where the glyph is put and from the baseline, in device pixels.
struct FigureCell {
    QImage image; // null when it has no ink
    QPoint offset;
    bool usable = true; // false: its ink could not be told apart from the picture's edge
};

// The cells of one look of a font's figures, made as they are asked for. A copy of a cell
// lands on the very pixels its glyph would: the font engine shapes a glyph by the fractions
// of a pixel it is put at, across and down, and by nothing else of its place.
class FigureCells {
public:
    struct Look {
        QRgb ink = 0;
        QRgb paper = 0;
        int ratio = 0; // device pixels to a pixel, a whole number
        QImage::Format format = QImage::Format_Invalid;
        qreal baselineFraction = 0; // of a device pixel, below the whole one
        bool operator==(const Look&) const = default;
    };

    FigureCells(const FigureGlyphs& glyphs, const Look& look) : glyphs_(glyphs), look_(look) {}

    const Look& look() const { return look_; }
    qsizetype size() const { return static_cast<qsizetype>(made_.size()); }
    // At a fraction of a device pixel across, in 64ths.
    const FigureCell& cell(int character, int sixtyFourths);

private:
    FigureCell draw(int character, int sixtyFourths) const;

    const FigureGlyphs& glyphs_;
    Look look_;
    std::deque<FigureCell> made_; // keeps its cells in place as it grows
    // Where each character's cell at each 64th is in made_; -1: not made yet.
    using Slots = std::array<std::array<qint16, 64>, FigureGlyphs::figureCharacters>;
    Slots slots_ = unmade();

    static Slots unmade();
};

} // namespace vantor::ui
