// The crop page: one pan step (the centre moves and the view is painted) on a 24-MP
// picture against a 0.24-MP one, and opening a 96-MP JPEG (the bounded decode and the
// reduced copies) against decoding a JPEG of 4096 px whole. Time per run; the opening
// benchmarks also report the peak resident memory of one run ("peak_MiB").

#include "account_ui/AvatarCropPage.h"

#include "PeakMemory.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>

#include <benchmark/benchmark.h>

namespace {

// A photograph-like JPEG of a size: smooth gradients and a few shapes.
QByteArray jpegOf(QSize size) {
    QByteArray encoded;
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor(0x6F, 0xA8, 0xDC));
        sky.setColorAt(1, QColor(0xF2, 0xC7, 0x8E));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(0x3E, 0x7D, 0x4A));
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i)
            painter.drawEllipse(QPointF(size.width() * (i + 0.5) / 12.0, size.height() * 0.8), size.width() / 18.0,
                                size.height() / 6.0);
        painter.end();
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
    }
    return encoded;
}

const QByteArray& jpeg(QSize size) {
    static std::map<std::pair<int, int>, QByteArray> cache;
    QByteArray& bytes = cache[{size.width(), size.height()}];
    if (bytes.isEmpty())
        bytes = jpegOf(size);
    return bytes;
}

// One pan step as the view does it: the gesture moves the centre, the view paints the
// square from the copy that fits.
void BM_AvatarCropPanStep(benchmark::State& state) {
    const QSize size = state.range(0) == 24 ? QSize(6000, 4000) : QSize(600, 400);
    const QImage picture = notes::AvatarCropPage::decodeBounded(jpeg(size));
    const QList<QImage> copies = notes::AvatarCropPage::reducedCopies(picture);
    constexpr double side = 420;
    QImage view{int(side), int(side), QImage::Format_ARGB32_Premultiplied};
    QPointF centre(picture.width() / 2.0, picture.height() / 2.0);
    double step = 1;
    for (auto _ : state) {
        centre = notes::AvatarCropPage::constrained(picture.size(), 1, centre + QPointF(step, 0));
        if (centre.x() <= picture.height() / 2.0 || centre.x() >= picture.width() - picture.height() / 2.0)
            step = -step;
        const QRectF square = notes::AvatarCropPage::sourceSquareOf(picture.size(), 1, centre);
        const notes::AvatarCropPage::Drawable drawable =
            notes::AvatarCropPage::drawableIn(picture, copies, square, side);
        QPainter painter(&view);
        notes::AvatarCropPainter::paint(painter, *drawable.image, drawable.square, side);
        painter.end();
        benchmark::DoNotOptimize(view.constBits());
    }
    state.counters["picture_MP"] = size.width() * double(size.height()) / 1e6;
}
BENCHMARK(BM_AvatarCropPanStep)->Arg(24)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_AvatarCropOpen96MP(benchmark::State& state) {
    const QByteArray& bytes = jpeg(QSize(12000, 8000));
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        const QImage picture = notes::AvatarCropPage::decodeBounded(bytes);
        const QList<QImage> copies = notes::AvatarCropPage::reducedCopies(picture);
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::DoNotOptimize(copies.size());
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_AvatarCropOpen96MP)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AvatarCropDecode4096(benchmark::State& state) {
    const QByteArray& bytes = jpeg(QSize(4096, 2731));
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        const QImage picture = QImage::fromData(bytes, "JPEG");
        benchmark::DoNotOptimize(picture.constBits());
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_AvatarCropDecode4096)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
