#pragma once

#include <QByteArrayView>
#include <QImage>

namespace vantor::ui {

// Decodes a JPEG held in memory into an RGB image; a null image when the data is not a
// JPEG libjpeg can read. With a size, libjpeg's DCT scaling decodes at the smallest of its
// scales (n/8) that still covers that size in both directions, which is much cheaper than
// a full decode when the picture is shown smaller; the full size when none is smaller.
// The windows show pictures through decodeJpegScaled; the tests and the picture benchmark
// decode through this one directly.
QImage decodeJpeg(QByteArrayView jpeg, QSize atLeast = {});

// The JPEG decoded as cheaply as covers the size, then scaled smoothly to exactly that size.
QImage decodeJpegScaled(QByteArrayView jpeg, QSize size);

} // namespace vantor::ui
