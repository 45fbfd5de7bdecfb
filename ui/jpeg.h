#pragma once

#include <QByteArrayView>
#include <QImage>

namespace vantor::ui {

// Decodes a JPEG held in memory into an RGB image; a null image when the data is not a
// JPEG libjpeg can read.
QImage decodeJpeg(QByteArrayView jpeg);

} // namespace vantor::ui
