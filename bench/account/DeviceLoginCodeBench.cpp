// The device-login code card: its first paint, which encodes the link and scales the
// modules, against a repaint while the page polls, which only copies the scaled code. A
// repaint is meant to take at most a fifth of the first paint.

#include "account_ui/DeviceLoginKit.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QString linkOf(int serial) {
    QString id = QString::number(serial).rightJustified(43, QLatin1Char('A'));
    return QStringLiteral("https://api.corvelle.jp/device-login/notes/#id=%1&ticket=%2").arg(id, QString(43, QLatin1Char('S')));
}

void BM_DeviceLoginCodeFirstPaint(benchmark::State& state) {
    notes::DeviceLoginQrCard card;
    card.resize(256, 256);
    QImage target(256, 256, QImage::Format_ARGB32_Premultiplied);
    int serial = 0;
    for (auto _ : state) {
        card.setText(linkOf(++serial));
        card.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DeviceLoginCodeFirstPaint);

void BM_DeviceLoginCodeRepaint(benchmark::State& state) {
    notes::DeviceLoginQrCard card;
    card.resize(256, 256);
    card.setText(linkOf(1));
    QImage target(256, 256, QImage::Format_ARGB32_Premultiplied);
    card.render(&target);
    for (auto _ : state) {
        card.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DeviceLoginCodeRepaint);

}  // namespace
