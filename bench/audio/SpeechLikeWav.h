#pragma once

// Speech-like 16 kHz mono WAV for the audio benchmarks: bursts of a tone every other half
// second over a low hiss, the same bytes for the same arguments.

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>

namespace bench_support {

inline QByteArray speechLikeWav(qsizetype seconds, double amplitude = 4000, double frequency = 220,
                                quint32 seed = 12345) {
    constexpr int rate = 16000;
    const qsizetype count = seconds * rate;
    QByteArray out(44 + count * 2, Qt::Uninitialized);
    char* p = out.data();
    auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    u32(4, quint32(36 + count * 2));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, 1);
    u32(24, rate);
    u32(28, rate * 2);
    u16(32, 2);
    u16(34, 16);
    std::memcpy(p + 36, "data", 4);
    u32(40, quint32(count * 2));
    quint32 noise = seed;
    for (qsizetype i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double burst = (i / 8000) % 2 ? amplitude : 0.0;
        const double v =
            burst * std::sin(2 * std::numbers::pi * frequency * double(i) / rate) + double(int(noise >> 24) - 128);
        qToLittleEndian<qint16>(qint16(std::lround(v)), p + 44 + 2 * i);
    }
    return out;
}

}  // namespace bench_support
