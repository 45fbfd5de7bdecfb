#pragma once
// Windows are laid out in the pixels of a 96 dpi screen; these helpers turn the design's
// fonts and sizes into what this screen and its installed fonts can show.

#include "forms/controlTable.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <string_view>

class QWidget;

namespace vantor::ui {

// A font of the given family at the given character height in pixels. Families the
// machine lacks fall back to an installed font of the same style (sans or serif) and width that
// covers Latin and Greek.
QFont designFont(const QString& family, int pixelHeight, bool bold = false);

// A text of a design table (UTF-8) as Qt shows it.
QString designText(std::string_view utf8);

// Scales design pixels to the screen's logical dpi, as the main window does.
class DesignScale {
public:
    explicit DesignScale(int logicalDpi) : dpi_(logicalDpi) {}
    static DesignScale forWidget(const QWidget& widget);
    // Design pixels as they are, for windows not rescaled with the screen's font size.
    static DesignScale unscaled();

    int operator()(int designPixels) const;
    QRect operator()(const QRect& designRect) const;
    QRect operator()(const DesignRect& designRect) const;

private:
    int dpi_;
};

} // namespace vantor::ui
