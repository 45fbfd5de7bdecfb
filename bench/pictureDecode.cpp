// The eye picture made ready to draw at the main window's picture size (321 x 241) times
// a device pixel ratio: a full decode scaled down, against a decode at libjpeg's smallest
// DCT scale covering that size scaled the rest of the way.

#include "windowless/jpeg.h"

#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QSize pictureSize(321, 241);

QByteArray eyePicture() {
    QFile file(QStringLiteral(":/vantor/eye.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the eye picture is not among the resources");
    return file.readAll();
}

QSize atRatio(const benchmark::State& state) {
    return (QSizeF(pictureSize) * (double(state.range(0)) / 100)).toSize();
}

void fullDecodeThenScale(benchmark::State& state) {
    const QByteArray jpeg = eyePicture();
    const QSize size = atRatio(state);
    for (auto _ : state) {
        QImage shown = vantor::ui::decodeJpeg(jpeg).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void coveringDecodeThenScale(benchmark::State& state) {
    const QByteArray jpeg = eyePicture();
    const QSize size = atRatio(state);
    for (auto _ : state) {
        QImage shown = vantor::ui::decodeJpegScaled(jpeg, size);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// The two steps alone: libjpeg's part, at full size and at the covering scale.
void fullDecodeAlone(benchmark::State& state) {
    const QByteArray jpeg = eyePicture();
    for (auto _ : state) {
        QImage decoded = vantor::ui::decodeJpeg(jpeg);
        benchmark::DoNotOptimize(decoded.constBits());
    }
}

void coveringDecodeAlone(benchmark::State& state) {
    const QByteArray jpeg = eyePicture();
    const QSize size = atRatio(state);
    for (auto _ : state) {
        QImage decoded = vantor::ui::decodeJpeg(jpeg, size);
        benchmark::DoNotOptimize(decoded.constBits());
    }
}

} // namespace

// The argument is the device pixel ratio in hundredths.
BENCHMARK(fullDecodeThenScale)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(coveringDecodeThenScale)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(fullDecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(coveringDecodeAlone)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
