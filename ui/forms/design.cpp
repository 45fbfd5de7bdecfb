#include "forms/design.h"

#include <QFontDatabase>
#include <QWidget>

namespace vantor::ui {
namespace {

constexpr int designDpi = 96;

// The layouts name fonts that a Linux desktop does not ship. Each is replaced by an
// installed family of the same style that covers Latin and Greek; Liberation has the
// widths the layouts were made for. DejaVu is wider by about a tenth, so it is drawn
// narrower: at its natural width "Password" would run into the field beside it.
struct Substitute {
    const char* family;
    int stretch; // QFont::setStretch: 100 is the family's own width
};

constexpr Substitute sansSubstitutes[] = {{"Liberation Sans", 100}, {"DejaVu Sans", 88}};
constexpr Substitute serifSubstitutes[] = {{"Liberation Serif", 100}, {"DejaVu Serif", 88}};

QFont installedFont(const QString& family) {
    if (QFontDatabase::hasFamily(family))
        return QFont(family);
    const bool serif = family == QLatin1String("Garamond");
    for (const Substitute& substitute : serif ? serifSubstitutes : sansSubstitutes) {
        const QString candidate = QString::fromLatin1(substitute.family);
        if (QFontDatabase::hasFamily(candidate)) {
            QFont font(candidate);
            if (substitute.stretch != 100)
                font.setStretch(substitute.stretch);
            return font;
        }
    }
    return QFont(family);
}

} // namespace

QFont designFont(const QString& family, int pixelHeight, bool bold) {
    QFont font = installedFont(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QString designText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

DesignScale DesignScale::forWidget(const QWidget& widget) {
    return DesignScale(widget.logicalDpiY());
}

DesignScale DesignScale::unscaled() { return DesignScale(designDpi); }

int DesignScale::operator()(int designPixels) const {
    // Rounded like the original toolkit's MulDiv, half away from zero.
    const long long scaled = static_cast<long long>(designPixels) * dpi_;
    return static_cast<int>((scaled + (scaled >= 0 ? designDpi / 2 : -designDpi / 2)) / designDpi);
}

QRect DesignScale::operator()(const QRect& r) const {
    return QRect((*this)(r.x()), (*this)(r.y()), (*this)(r.width()), (*this)(r.height()));
}

QRect DesignScale::operator()(const DesignRect& r) const {
    return (*this)(QRect(r.left, r.top, r.width, r.height));
}

} // namespace vantor::ui
