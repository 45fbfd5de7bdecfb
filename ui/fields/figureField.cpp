#include "fields/figureField.h"

#include "desktop/errors.h"
#include "events/bindings.h"
#include "fields/figureGlyphs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantor::ui {
namespace {

// QLineEdit's spacing between its contents rectangle and its text.
constexpr int horizontalMargin = 2;

// The style's panel of a line edit, drawn once per look over the palette's Window colour
// and shared by every field of the application; gone with the application.
class PanelCache : public QObject {
public:
    static const QPixmap& panel(const QStyleOptionFrame& option, qreal ratio, const QWidget& field) {
        static QPointer<PanelCache> cache;
        if (!cache)
            cache = new PanelCache;
        return cache->find(option, ratio, field);
    }

private:
    PanelCache() { setParent(qApp); }

    struct Look {
        QSize size;
        qreal ratio;
        std::uint32_t state;
        qint64 palette;
        int lineWidth;
        const QStyle* style;
        bool operator==(const Look&) const = default;
        friend size_t qHash(const Look& look, size_t seed = 0) {
            return qHashMulti(seed, look.size.width(), look.size.height(), look.ratio, look.state,
                              look.palette, look.lineWidth, look.style);
        }
    };

    const QPixmap& find(const QStyleOptionFrame& option, qreal ratio, const QWidget& field) {
        const Look look{option.rect.size(), ratio, static_cast<std::uint32_t>(option.state),
                        option.palette.cacheKey(), option.lineWidth, field.style()};
        if (const auto found = looks_.constFind(look); found != looks_.cend())
            return *found;
        // Looks come and go with focus and palette changes; a handful is all a window has.
        constexpr qsizetype mostLooks = 32;
        if (looks_.size() >= mostLooks)
            looks_.clear();
        QPixmap pixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(option.palette.color(QPalette::Window));
        QPainter painter(&pixmap);
        QStyleOptionFrame atOrigin(option);
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        field.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &atOrigin, &painter, &field);
        painter.end();
        return *looks_.insert(look, pixmap);
    }

    QHash<Look, QPixmap> looks_;
};

// Whether Left and Right first shrink a selection to its end, as most desktops' keyboard
// conventions have it (Windows' does not). Only Qt knows the convention in force; a stock
// edit is asked once.
bool arrowsEndSelectionFirst() {
    static const bool endFirst = [] {
        QLineEdit probe(QStringLiteral("123"));
        probe.setSelection(0, 1);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&probe, &right);
        return probe.cursorPosition() == 1;
    }();
    return endFirst;
}

// A shortcut shown beside a context menu entry, where the desktop shows them.
QString shortcutText(QKeySequence::StandardKey key) {
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return {};
    return QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

FigureField::FigureField(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // The panel covers every pixel of the field, its background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FigureField::~FigureField() = default;

void FigureField::showFigure(std::int32_t figure) {
    if (figure == figure_)
        return;
    const bool hadSelection = hasSelectedText();
    const QString before = QAccessible::isActive() ? text() : QString();
    std::array<char, longestFigure> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), figure).ptr;
    // Nothing changes before the glyphs are there, so a failure leaves the old figure shown.
    const FigureRun shown = std::exchange(run_, glyphs().runOf({digits.data(), written}));
    figure_ = figure;
    text_.reset();
    cursor_ = anchor_ = run_.count;
    layout_.reset();
    if (hadSelection || !paintsGlyphsAlone() || !fits(shown.width))
        update();
    else
        updatePart(changedPart(shown, run_));
    tellTextChanged(before);
}

// Figures may change faster than the screen shows them: a part already waiting to be
// repainted needs no asking again.
void FigureField::updatePart(const QRect& part) {
    if (awaitingPaint_.contains(part))
        return;
    awaitingPaint_ |= part;
    update(awaitingPaint_);
}

void FigureField::tellTextChanged(const QString& before) {
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text());
        changed.setCursorPosition(cursor_);
        QAccessible::updateAccessibility(&changed);
    }
}

QString FigureField::text() const {
    if (!text_)
        text_ = QString::fromLatin1(run_.characters.data(), run_.count);
    return *text_;
}

QString FigureField::selectedText() const {
    const int start = std::min(cursor_, anchor_);
    return text().mid(start, std::abs(cursor_ - anchor_));
}

void FigureField::setSelection(int start, int length) {
    const int size = run_.count;
    anchor_ = std::clamp(start, 0, size);
    cursor_ = std::clamp(start + length, 0, size);
    tellSelectionChanged();
}

void FigureField::selectAll() { setSelection(0, run_.count); }

void FigureField::deselect() {
    if (!hasSelectedText())
        return;
    anchor_ = cursor_;
    tellSelectionChanged();
}

void FigureField::copy() const {
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

QMenu* FigureField::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    QAction* copying = menu->addAction(QLineEdit::tr("&Copy") + shortcutText(QKeySequence::Copy));
    copying->setEnabled(hasSelectedText());
    copying->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    onTriggered(*copying, [this] { copy(); });
    menu->addSeparator();
    QAction* selecting = menu->addAction(QLineEdit::tr("Select All") + shortcutText(QKeySequence::SelectAll));
    selecting->setEnabled(run_.count > 0 && std::abs(cursor_ - anchor_) != run_.count);
    selecting->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all")));
    onTriggered(*selecting, [this] { selectAll(); });
    return menu;
}

QVariant FigureField::inputMethodQuery(Qt::InputMethodQuery query) const {
    QVariant answer;
    guarded([&] { answer = answerQuery(query); });
    return answer;
}

QVariant FigureField::answerQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return false;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        return cursor_;
    case Qt::ImAnchorPosition:
        return anchor_;
    case Qt::ImSurroundingText:
        return text();
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool FigureField::event(QEvent* event) {
    bool fieldKey = false;
    if (event->type() == QEvent::ShortcutOverride)
        guarded([&] { fieldKey = isFieldKey(static_cast<const QKeyEvent&>(*event)); });
    if (fieldKey) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// ---- what is shown -------------------------------------------------------------------

QStyleOptionFrame FigureField::panelOption() const {
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = contentsRect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

// Where QLineEdit puts its one line: after its margin.
const FigureField::Line& FigureField::line() const {
    if (line_)
        return *line_;
    const QStyleOptionFrame option = panelOption();
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QFontMetrics metrics = fontMetrics();
    Line found;
    found.contents = contents;
    found.left = contents.x() + horizontalMargin;
    found.width = contents.width() - 2 * horizontalMargin;
    found.height = metrics.height();
    // A text whose ink is taller than the font's line is centred by its ink.
    found.inkMayBeTaller = metrics.boundingRect(QStringLiteral("0123456789-")).height() > metrics.height();
    found.ascent = metrics.ascent();
    found.exactAscent = QFontMetricsF(font()).ascent();
    return line_.emplace(found);
}

const FigureGlyphs& FigureField::glyphs() const {
    if (!glyphs_)
        glyphs_ = std::make_unique<FigureGlyphs>(font());
    return *glyphs_;
}

// As QLineEdit decides whether its text needs scrolling: by its advance alone, however
// far the font's glyphs may reach beyond it.
bool FigureField::fits(qreal width) const {
    const Line& at = line();
    return qRound(width) + 1 <= at.width;
}

// Unselected, unscrolled, left to right: the glyphs drawn over the panel are the whole
// picture. Anything else is laid out as QLineEdit lays it out.
bool FigureField::paintsGlyphsAlone() const {
    return !hasSelectedText() && layoutDirection() == Qt::LeftToRight && fits(run_.width);
}

int FigureField::lineLeft() const { return line().left - scroll_; }

// Where QLineEdit puts its line: centred vertically, by the text's ink if that is taller.
int FigureField::lineTop() const {
    const Line& at = line();
    const int height = at.inkMayBeTaller ? std::max(at.height, fontMetrics().boundingRect(text()).height())
                                         : at.height;
    return at.contents.y() + (at.contents.height() - height + 1) / 2;
}

// Where QLineEdit starts a text that fits, left to right.
int FigureField::glyphsLeft() const { return line().left; }

// The pixels a glyph of the run may touch, smoothing included, across the field.
std::pair<int, int> FigureField::inkOf(const FigureRun& run, int glyph) const {
    const int c = figureCharacterIndex(run.characters[glyph]);
    const qreal x = glyphsLeft() + run.positions[glyph].x();
    return {static_cast<int>(std::floor(x + glyphs().inkLeft(c))) - 1,
            static_cast<int>(std::ceil(x + glyphs().inkRight(c))) + 1};
}

// Where one run differs from the other: from the first glyph that differs to the end of
// the longer run, as far as the ink of either reaches.
QRect FigureField::changedPart(const FigureRun& before, const FigureRun& after) const {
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
    if (panel_ && !panel_->paper.isEmpty()) {
        const qreal baseline = lineTop() + at.exactAscent;
        const int inkTop = static_cast<int>(std::floor(baseline + glyphs().highestInk())) - 1;
        const int inkBottom = static_cast<int>(std::ceil(baseline + glyphs().lowestInk())) + 1;
        if (inkTop >= panel_->paper.top() && inkBottom <= panel_->paper.bottom()) {
            part.setTop(panel_->paper.top());
            part.setBottom(panel_->paper.bottom());
            part &= panel_->paper;
        }
    }
    return part & at.contents;
}

void FigureField::paintEvent(QPaintEvent* event) {
    awaitingPaint_ = QRect();
    QPainter painter(this);
    guarded([&] {
        drawPanel(painter, event->rect());
        if (!paintsGlyphsAlone()) {
            drawLaidOut(painter);
            return;
        }
        scroll_ = 0; // a text that fits starts where the line does
        drawGlyphs(painter, event->rect());
    });
}

// The panel as the style drew it for the field's present look; when the look is the one
// drawn last, without asking the style again. A repaint inside the panel's plain inside
// needs only that colour.
void FigureField::drawPanel(QPainter& painter, const QRect& exposed) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    const PanelState state{isEnabled(), hasFocus(), underMouse(), window()->isActiveWindow(),
                           window()->testAttribute(Qt::WA_KeyboardFocusChange), palette().cacheKey(),
                           palette().currentColorGroup(), size(), ratio};
    if (!panel_ || panel_->state != state) {
        const QStyleOptionFrame option = panelOption();
        const QPixmap& pixmap = PanelCache::panel(option, ratio, *this);
        panel_ = Panel{state, pixmap, {}, {}};
        findPaper(*panel_, line().contents);
        cells_.reset(); // drawn on the old panel's paper, in its palette
    }
    if (panel_->paper.contains(exposed))
        painter.fillRect(exposed, panel_->paperBrush);
    else
        painter.drawPixmap(QPoint(0, 0), panel_->pixmap);
}

// The plain part inside the panel's frame: the contents without the rows and columns at
// their edges that show anything but the colour at their centre (a style's shading).
void FigureField::findPaper(Panel& panel, const QRect& contents) {
    const QImage image = panel.pixmap.toImage();
    const qreal ratio = panel.pixmap.devicePixelRatio();
    QRect paper(contents.topLeft() * ratio, contents.size() * ratio);
    if (paper.isEmpty())
        return;
    const QRgb colour = image.pixel(paper.center());
    const auto plain = [&](QRect part) {
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (image.pixel(x, y) != colour)
                    return false;
        return true;
    };
    while (!paper.isEmpty() && !plain(QRect(paper.left(), paper.top(), paper.width(), 1)))
        paper.setTop(paper.top() + 1);
    while (!paper.isEmpty() && !plain(QRect(paper.left(), paper.bottom(), paper.width(), 1)))
        paper.setBottom(paper.bottom() - 1);
    while (!paper.isEmpty() && !plain(QRect(paper.left(), paper.top(), 1, paper.height())))
        paper.setLeft(paper.left() + 1);
    while (!paper.isEmpty() && !plain(QRect(paper.right(), paper.top(), 1, paper.height())))
        paper.setRight(paper.right() - 1);
    if (paper.isEmpty() || !plain(paper))
        return;
    // Back to the field's pixels, keeping only whole ones.
    const QRect inside(QPoint(qCeil(paper.left() / ratio), qCeil(paper.top() / ratio)),
                       QPoint(qFloor((paper.right() + 1) / ratio) - 1, qFloor((paper.bottom() + 1) / ratio) - 1));
    panel.paper = inside;
    panel.paperBrush = QBrush(QColor::fromRgb(colour));
}

// Only the glyphs whose ink reaches into what is repainted.
void FigureField::drawGlyphs(QPainter& painter, const QRect& exposed) {
    int first = 0;
    while (first < run_.count && inkOf(run_, first).second < exposed.left())
        ++first;
    int end = first;
    while (end < run_.count && inkOf(run_, end).first <= exposed.right())
        ++end;
    if (first == end || drawCells(painter, first, end))
        return;
    const Line& at = line();
    const int top = lineTop();
    if (!at.contents.contains(QRect(at.left, top, at.width, at.height)))
        painter.setClipRect(at.contents);
    QGlyphRun glyphs;
    glyphs.setRawFont(this->glyphs().rawFont());
    glyphs.setRawData(run_.glyphs.data() + first, run_.positions.data() + first, end - first);
    painter.setPen(palette().color(QPalette::Text));
    // Where the laid-out line puts its baseline: its ascent need not be whole.
    painter.drawGlyphRun(QPointF(glyphsLeft(), top + at.exactAscent), glyphs);
}

// The glyphs as copies of their cells, on whole device pixels: possible where every cell
// is known to hold all of its glyph's ink, no two cells meet and all stand on the paper.
// Nothing is drawn otherwise.
bool FigureField::drawCells(QPainter& painter, int first, int end) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    const qreal baseline = (lineTop() + line().exactAscent) * ratio;
    FigureCells* cells = cellsFor(painter, baseline - std::floor(baseline));
    if (!cells)
        return false;
    const QRect paper(panel_->paper.topLeft() * ratio, panel_->paper.size() * ratio);
    std::array<std::pair<const FigureCell*, QRect>, longestFigure> placed;
    int previousRight = std::numeric_limits<int>::min();
    for (int glyph = first; glyph < end; ++glyph) {
        const qreal x = (glyphsLeft() + run_.positions[glyph].x()) * ratio;
        const qreal whole = std::floor(x);
        const qreal sixtyFourths = (x - whole) * 64;
        if (sixtyFourths != std::floor(sixtyFourths))
            return false;
        const FigureCell& cell =
            cells->cell(figureCharacterIndex(run_.characters[glyph]), static_cast<int>(sixtyFourths));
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
FigureCells* FigureField::cellsFor(const QPainter& painter, qreal baselineFraction) {
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (device->devType() != QInternal::Image || !panel_ || panel_->paper.isEmpty() || ratio != std::floor(ratio))
        return nullptr;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    // A window needs a few dozen: its figures' characters at the fractions in use.
    constexpr qsizetype mostCells = 128;
    // The panel's look holds the rest of the cells' look: a new one drops them.
    if (cells_ && cells_->look().format == format && cells_->look().baselineFraction == baselineFraction &&
        cells_->size() < mostCells)
        return cells_.get();
    const FigureCells::Look look{palette().color(QPalette::Text).rgba(), panel_->paperBrush.color().rgba(),
                                 static_cast<int>(ratio), format, baselineFraction};
    cells_ = std::make_unique<FigureCells>(glyphs(), look);
    return cells_.get();
}

// The text as QLineEdit draws it: laid out, scrolled to keep the caret in view, the
// selection highlighted.
void FigureField::drawLaidOut(QPainter& painter) {
    const Line& at = line();
    QTextLine laidOut = layout().lineAt(0);
    scrollToCursor(qRound(laidOut.naturalTextWidth()) + 1);
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        QTextLayout::FormatRange selected;
        selected.start = std::min(cursor_, anchor_);
        selected.length = std::abs(cursor_ - anchor_);
        selected.format.setBackground(palette().brush(QPalette::Highlight));
        selected.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(selected);
    }
    painter.setClipRect(at.contents);
    painter.setPen(palette().color(QPalette::Text));
    const QPoint topLeft(lineLeft(), lineTop() - (qRound(laidOut.ascent()) - at.ascent));
    layout().draw(&painter, topLeft, selections, at.contents);
}

QTextLayout& FigureField::layout() const {
    if (layout_)
        return *layout_;
    layout_ = std::make_unique<QTextLayout>(text(), font());
    QTextOption option = layout_->textOption();
    option.setTextDirection(layoutDirection());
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
void FigureField::scrollToCursor(int naturalWidth) {
    const Line& at = line();
    const int width = at.width;
    const int caret = qRound(layout().lineAt(0).cursorToX(cursor_));
    if (naturalWidth <= width)
        scroll_ = layoutDirection() == Qt::RightToLeft ? naturalWidth - width + 1 : 0;
    else if (caret - scroll_ >= width)
        scroll_ = caret - width + 1;
    else if (caret - scroll_ < 0 && scroll_ < naturalWidth)
        scroll_ = caret;
    else if (naturalWidth - scroll_ < width)
        scroll_ = naturalWidth - width + 1;
    else
        scroll_ = std::max(0, scroll_);
}

// ---- the caret and the selection -----------------------------------------------------

int FigureField::positionAt(int x) const { return layout().lineAt(0).xToCursor(x - lineLeft()); }

int FigureField::cursorX(int position) const { return lineLeft() + qRound(layout().lineAt(0).cursorToX(position)); }

QRect FigureField::cursorRect() const {
    const Line& at = line();
    return QRect(cursorX(cursor_), lineTop(), 1, at.height);
}

void FigureField::moveCursor(int position, bool extendSelection) {
    const int cursor = cursor_;
    const int anchor = anchor_;
    cursor_ = std::clamp(position, 0, run_.count);
    if (!extendSelection)
        anchor_ = cursor_;
    if (cursor_ != cursor || anchor_ != anchor)
        tellSelectionChanged();
}

// A figure's words are its run of digits and its minus sign.
int FigureField::wordStartBefore(int position) const {
    if (position <= 0)
        return 0;
    const bool sign = run_.characters[position - 1] == '-';
    while (position > 0 && (run_.characters[position - 1] == '-') == sign)
        --position;
    return position;
}

int FigureField::wordEndAfter(int position) const {
    const int size = run_.count;
    if (position >= size)
        return size;
    const bool sign = run_.characters[position] == '-';
    while (position < size && (run_.characters[position] == '-') == sign)
        ++position;
    return position;
}

void FigureField::selectWordAt(int position) {
    const int start = wordStartBefore(std::min(position + 1, run_.count));
    moveCursor(start, false);
    moveCursor(wordEndAfter(start), true);
}

void FigureField::tellSelectionChanged() {
    update();
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent selected(this, std::min(cursor_, anchor_), std::max(cursor_, anchor_));
    selected.setCursorPosition(cursor_);
    QAccessible::updateAccessibility(&selected);
}

// What the user selects is offered to middle-click pasting, where the desktop has it.
void FigureField::shareSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// ---- input ---------------------------------------------------------------------------

// The keys the field answers itself, rather than the window's shortcuts.
bool FigureField::isFieldKey(const QKeyEvent& key) const {
    return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll) || caretMoveFor(key);
}

// Where a key moves the caret, and whether it extends the selection there.
std::optional<FigureField::CaretMove> FigureField::caretMoveFor(const QKeyEvent& key) const {
    using K = QKeySequence;
    const auto is = [&key](K::StandardKey first, K::StandardKey second) {
        return key.matches(first) || key.matches(second);
    };
    const bool endsSelection = hasSelectedText() && arrowsEndSelectionFirst();
    if (is(K::MoveToStartOfLine, K::MoveToStartOfBlock))
        return CaretMove{0, false};
    if (is(K::MoveToEndOfLine, K::MoveToEndOfBlock))
        return CaretMove{run_.count, false};
    if (is(K::SelectStartOfLine, K::SelectStartOfBlock))
        return CaretMove{0, true};
    if (is(K::SelectEndOfLine, K::SelectEndOfBlock))
        return CaretMove{run_.count, true};
    if (key.matches(K::MoveToNextChar))
        return CaretMove{endsSelection ? std::max(cursor_, anchor_) : cursor_ + 1, false};
    if (key.matches(K::MoveToPreviousChar))
        return CaretMove{endsSelection ? std::min(cursor_, anchor_) : cursor_ - 1, false};
    if (key.matches(K::SelectNextChar))
        return CaretMove{cursor_ + 1, true};
    if (key.matches(K::SelectPreviousChar))
        return CaretMove{cursor_ - 1, true};
    if (key.matches(K::MoveToNextWord))
        return CaretMove{wordEndAfter(cursor_), false};
    if (key.matches(K::MoveToPreviousWord))
        return CaretMove{wordStartBefore(cursor_), false};
    if (key.matches(K::SelectNextWord))
        return CaretMove{wordEndAfter(cursor_), true};
    if (key.matches(K::SelectPreviousWord))
        return CaretMove{wordStartBefore(cursor_), true};
    return std::nullopt;
}

// The keys that would change an editable text: a read-only edit takes them and does
// nothing, so that they do not go on to the window either.
bool FigureField::isEditingKey(const QKeyEvent& key) {
    using K = QKeySequence;
    for (K::StandardKey editing : {K::Undo, K::Redo, K::Paste, K::Cut, K::Delete, K::Backspace,
                                   K::DeleteStartOfWord, K::DeleteEndOfWord, K::DeleteEndOfLine,
                                   K::DeleteCompleteLine})
        if (key.matches(editing))
            return true;
    return key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete;
}

void FigureField::keyPressEvent(QKeyEvent* event) {
    guarded([&] {
        if (event->matches(QKeySequence::SelectAll))
            selectAll();
        else if (event->matches(QKeySequence::Copy))
            copy();
        else if (const auto move = caretMoveFor(*event))
            moveCursor(move->to, move->extend);
        else if (!isEditingKey(*event)) {
            // Everything else is the window's: help, counting, the buttons' Return.
            event->ignore();
            return;
        }
        shareSelection();
        event->accept();
    });
}

void FigureField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        return;
    guarded([&] {
        const QPoint at = event->position().toPoint();
        if (tripleClick_.isActive() &&
            (at - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            selectAll();
            return;
        }
        moveCursor(positionAt(at.x()), event->modifiers() & Qt::ShiftModifier);
    });
}

void FigureField::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        guarded([&] { moveCursor(positionAt(event->position().toPoint().x()), true); });
}

void FigureField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        guarded([&] { shareSelection(); });
}

void FigureField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    guarded([&] {
        tripleClickAt_ = event->position().toPoint();
        selectWordAt(positionAt(tripleClickAt_.x()));
        tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    });
}

void FigureField::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tripleClick_.timerId())
        tripleClick_.stop();
    QWidget::timerEvent(event);
}

void FigureField::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) && !hasSelectedText())
        guarded([this] { selectAll(); });
    update();
    QWidget::focusInEvent(event);
}

void FigureField::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        guarded([this] { deselect(); });
    update();
    QWidget::focusOutEvent(event);
}

void FigureField::contextMenuEvent(QContextMenuEvent* event) {
    guarded([&] {
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    });
}

// Screen readers select as input methods do.
void FigureField::inputMethodEvent(QInputMethodEvent* event) {
    guarded([&] {
        for (const QInputMethodEvent::Attribute& attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Selection)
                setSelection(attribute.start, attribute.length);
    });
    event->accept();
}

void FigureField::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        line_.reset();
        panel_.reset();
        cells_.reset(); // before the glyphs it draws
        glyphs_.reset();
        layout_.reset();
        relayFigure();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// The figure's glyphs in the new font. Where they cannot be had, the field shows nothing
// until the next figure rather than glyphs of the old font.
void FigureField::relayFigure() {
    const FigureRun old = std::exchange(run_, FigureRun{});
    const std::optional<std::int32_t> figure = std::exchange(figure_, std::nullopt);
    const int cursor = std::exchange(cursor_, 0);
    const int anchor = std::exchange(anchor_, 0);
    text_.reset();
    guarded([&] {
        run_ = glyphs().runOf({old.characters.data(), static_cast<std::size_t>(old.count)});
        figure_ = figure;
        cursor_ = cursor;
        anchor_ = anchor;
    });
}

void FigureField::resizeEvent(QResizeEvent* event) {
    line_.reset();
    QWidget::resizeEvent(event);
}

} // namespace vantor::ui
