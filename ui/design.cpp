#include "design.h"

#include <QFontDatabase>
#include <QWidget>

namespace vantor::ui {
namespace {

constexpr int designDpi = 96;

// The layouts name fonts that a Linux desktop does not ship. Each is replaced by an
// installed family of the same style and similar width that covers Latin and Greek.
QString installedFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family))
        return family;
    const bool serif = family == QLatin1String("Garamond");
    const QStringList candidates = serif
        ? QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}
        : QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    for (const QString& candidate : candidates)
        if (QFontDatabase::hasFamily(candidate))
            return candidate;
    return family;
}

} // namespace

QFont designFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(installedFamily(family));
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

int DesignScale::operator()(int designPixels) const {
    // Rounded like the original toolkit's MulDiv, half away from zero.
    const long long scaled = static_cast<long long>(designPixels) * dpi_;
    return static_cast<int>((scaled + (scaled >= 0 ? designDpi / 2 : -designDpi / 2)) / designDpi);
}

QRect DesignScale::operator()(const QRect& r) const {
    return QRect((*this)(r.x()), (*this)(r.y()), (*this)(r.width()), (*this)(r.height()));
}

} // namespace vantor::ui
