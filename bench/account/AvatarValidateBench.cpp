// Account picture validation: an 8 MiB 6000 x 4000 JPEG checked by decoding it at a width
// of 128 pixels, against decoding it whole. Time per run and the peak resident memory of
// one run ("peak_MiB").

#include "account/AccountAvatar.h"

#include "PeakMemory.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

// A 6000 x 4000 photograph-like JPEG of at most 8 MiB, as large as the quality allows.
const QByteArray& largeJpeg() {
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator random(43);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(96));
                line[x] = qRgb((x / 23 + noise) & 0xFF, (y / 17 + noise) & 0xFF, ((x + y) / 31 + noise) & 0xFF);
            }
        }
        for (int quality = 95; quality > 5; quality -= 5) {
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", quality);
            if (encoded.size() <= notes::AccountAvatar::kMaxBytes)
                return encoded;
        }
        return QByteArray();
    }();
    return bytes;
}

void BM_AvatarValidateAt128(benchmark::State& state) {
    const QByteArray& bytes = largeJpeg();
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        notes::AccountAvatar::validate(bytes);
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["file_MiB"] = bytes.size() / (1024.0 * 1024.0);
}
BENCHMARK(BM_AvatarValidateAt128)->Unit(benchmark::kMillisecond);

void BM_AvatarFullDecode(benchmark::State& state) {
    const QByteArray& bytes = largeJpeg();
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        const QImage image = QImage::fromData(bytes);
        benchmark::DoNotOptimize(image.constBits());
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_AvatarFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
