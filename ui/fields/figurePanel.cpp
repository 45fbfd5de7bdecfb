/*
 * Paints the background of a figure field from a pixmap of the style's line edit panel, so the
 * style draws only when a look is new. On each paint, follow compares the field's state with the
 * last one and on a difference fetches the pixmap from the shared cache and searches it for a
 * plain inner rectangle. draw relies on that result: a repaint within the rectangle is a colour
 * fill, any other copies the pixmap. follow therefore has to run before draw.
 */
#include "fields/figurePanel.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <QtMath>

#include <cstdint>

namespace vantor::ui {
namespace {

// The style's panel of a line edit, drawn once per look over the palette's Window colour
// and shared by every field of the application; gone with the application.
class PanelCache : public QObject {
public:
    static const QPixmap& panel(const QStyleOptionFrame& option, qreal ratio, const QWidget& field) {
        static QPointer<PanelCache> cache;
        // The cache is a child of qApp and dies with it, which nulls the QPointer; a later
        // application object gets a new cache.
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
        // Compared by address and never dereferenced.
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
        // Clearing or inserting can end a reference returned earlier, so follow assigns the result
        // to pixmap_ at once.
        if (looks_.size() >= mostLooks)
            looks_.clear();
        // Size in device pixels, rounded: 100 by 22 at ratio 1.25 gives 125 by 28.
        QPixmap pixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(option.palette.color(QPalette::Window));
        QPainter painter(&pixmap);
        // The key holds the size but no position, so the panel is drawn from the origin.
        QStyleOptionFrame atOrigin(option);
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        field.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &atOrigin, &painter, &field);
        painter.end();
        return *looks_.insert(look, pixmap);
    }

    QHash<Look, QPixmap> looks_;
};

} // namespace

QStyleOptionFrame FigurePanel::optionFor(const QWidget& field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.contentsRect();
    // The style is handed the option here, so its state and rectangle are set first.
    option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

// True means the pixmap was fetched anew, and the caller must drop whatever it drew on the old
// paper. The contents are read only then; a style change is not among the compared values and
// needs forget first.
bool FigurePanel::follow(const QWidget& field, qreal ratio, const QRect& contents) {
    const State state{field.isEnabled(), field.hasFocus(), field.underMouse(), field.window()->isActiveWindow(),
                      field.window()->testAttribute(Qt::WA_KeyboardFocusChange), field.palette().cacheKey(),
                      field.palette().currentColorGroup(), field.size(), ratio};
    if (state_ == state)
        return false;
    pixmap_ = PanelCache::panel(optionFor(field), ratio, field);
    state_ = state;
    paper_ = QRect();
    paperBrush_ = QBrush();
    findPaper(contents);
    return true;
}

void FigurePanel::draw(QPainter& painter, const QRect& exposed) const {
    if (paper_.contains(exposed))
        painter.fillRect(exposed, paperBrush_);
    else
        painter.drawPixmap(QPoint(0, 0), pixmap_);
}

void FigurePanel::forget() { *this = FigurePanel(); }

// The plain part inside the panel's frame: the contents without the rows and columns at
// their edges that show anything but the colour at their centre (a style's shading).
void FigurePanel::findPaper(const QRect& contents) {
    const QImage image = pixmap_.toImage();
    const qreal ratio = pixmap_.devicePixelRatio();
    QRect paper(contents.topLeft() * ratio, contents.size() * ratio);
    if (paper.isEmpty())
        return;
    const QRgb colour = image.pixel(paper.center());
    // Stops at the first pixel of another colour.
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
    // Trimming tested only the edges, so a mark further in is caught here; paper_ then stays empty
    // and draw uses the pixmap.
    if (paper.isEmpty() || !plain(paper))
        return;
    // Back to the field's pixels, keeping only whole ones.
    paper_ = QRect(QPoint(qCeil(paper.left() / ratio), qCeil(paper.top() / ratio)),
                   QPoint(qFloor((paper.right() + 1) / ratio) - 1, qFloor((paper.bottom() + 1) / ratio) - 1));
    paperBrush_ = QBrush(QColor::fromRgb(colour));
}

} // namespace vantor::ui
