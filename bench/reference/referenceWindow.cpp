/*
 * Builds a window of stock Qt widgets from the layout tables of the main window. The constructor
 * sets the font and the central widget first, since the controls become children of that widget
 * and take their font through it; menus, controls and the window's place follow. Table texts and
 * rectangles pass through small converters, and the picture is decoded by libjpeg and scaled
 * before a label shows it.
 */
#include "referenceWindow.h"

#include "mainLayout.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <cstdio> // jpeglib.h needs FILE declared
#include <jpeglib.h>

namespace {

namespace layout = vantor::mainLayout;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A textbook libjpeg decode from memory into RGB; the picture is known to be good, so
// libjpeg's default error handling (report and exit) is enough.
QImage decodeJpeg(const QByteArray& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // Installed before the decompressor is created, because creating it can already report an
    // error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without copying it, so the array must outlive the
    // decode.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Has to come after the header is read, which sets the default, and before decompression
    // starts, which fixes the format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // Each row is asked for by number because QImage pads rows to four bytes: 321 pixels take
        // 963 bytes, but the next row starts after 964. Reading a row advances output_scanline,
        // which ends the loop.
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QPixmap picture(QSize size) {
    QFile file(QStringLiteral(":/reference/eye.jpg"));
    file.open(QIODevice::ReadOnly);
    return QPixmap::fromImage(
        decodeJpeg(file.readAll()).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// What a menu item or button shows: its own caption, or its action's.
QString captionOf(std::string_view caption, std::string_view action) {
    if (!caption.empty())
        return qs(caption);
    for (const auto& row : layout::actions)
        if (row.name == action)
            return qs(row.caption);
    // An action name without a match in the table gives an empty caption.
    return {};
}

QRect rectOf(const vantor::ui::DesignRect& r) { return QRect(r.left, r.top, r.width, r.height); }

} // namespace

ReferenceWindow::ReferenceWindow() {
    setWindowTitle(qs(layout::caption));
    // The family the program puts in place of its designed one on this system.
    QFont designed;
    designed.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    designed.setPixelSize(layout::fontPixelHeight);
    // Set before any label exists, as adjustSize measures the text in the font of that moment.
    setFont(designed);
    setCentralWidget(new QWidget(this));
    createMenus();
    createControls();
    const QRect outer = rectOf(layout::outerRect);
    move(outer.topLeft());
    resize(outer.size());
}

void ReferenceWindow::createMenus() {
    for (const auto& menu : layout::menus) {
        QMenu* popup = menuBar()->addMenu(qs(menu.caption));
        for (const auto& item : menu.items)
            popup->addAction(captionOf(item.caption, item.action));
    }
}

void ReferenceWindow::createControls() {
    QWidget* client = centralWidget();
    for (const auto& row : layout::components) {
        const QRect rect = rectOf(row.rect);
        using enum vantor::ui::ControlKind;
        switch (row.kind) {
        case Label: {
            auto* label = new QLabel(qs(row.caption.text), client);
            label->move(rect.topLeft());
            // Only the position comes from the table; the size follows from the text and font.
            label->adjustSize();
            break;
        }
        case Picture: {
            auto* shown = new QLabel(client);
            shown->setGeometry(rect);
            shown->setPixmap(picture(rect.size()));
            break;
        }
        case Shape:
            break; // drawn by the program's own layer, not a stock widget
        case Button:
            (new QPushButton(captionOf(row.caption.text, row.caption.action), client))->setGeometry(rect);
            break;
        case TextEdit:
        case FigureEdit:
            (new QLineEdit(client))->setGeometry(rect);
            break;
        case WrappedLabel:
        case Bitmap:
        case Memo:
            break; // the dialogs' kinds
        }
    }
}
