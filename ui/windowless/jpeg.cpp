#include "windowless/jpeg.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared
#include <jpeglib.h>

namespace vantor::ui {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return. It jumps back
// to the decoder's frame: no C++ object with a destructor lives between the two.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf resume;
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingErrorManager*>(info->err)->resume, 1);
}

void ignoreMessage(j_common_ptr) {}

// Decodes into the image's rows; false when libjpeg gives up.
bool decodeInto(jpeg_decompress_struct& info, QImage& image) {
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull())
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The eighths libjpeg can scale a decode by; above eight it would enlarge.
constexpr unsigned eighths = 8;

// Picks the smallest scale n/8 whose output still covers the wanted size.
void scaleToCover(jpeg_decompress_struct& info, QSize atLeast) {
    if (atLeast.isEmpty())
        return;
    info.scale_denom = eighths;
    for (unsigned n = 1; n <= eighths; ++n) {
        info.scale_num = n;
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= static_cast<unsigned>(atLeast.width()) &&
            info.output_height >= static_cast<unsigned>(atLeast.height()))
            return;
    }
}

} // namespace

QImage decodeJpeg(QByteArrayView jpeg, QSize atLeast) {
    QImage image;
    jpeg_decompress_struct info{};
    JumpingErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    errors.base.output_message = ignoreMessage;
    if (setjmp(errors.resume)) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    scaleToCover(info, atLeast);
    const bool decoded = decodeInto(info, image);
    jpeg_destroy_decompress(&info);
    return decoded ? image : QImage();
}

QImage decodeJpegScaled(QByteArrayView jpeg, QSize size) {
    const QImage covering = decodeJpeg(jpeg, size);
    if (covering.isNull() || covering.size() == size)
        return covering;
    return covering.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace vantor::ui
