/*
 * Assembles WAV bytes from the inside out and reads samples back for checking. Little-endian
 * integers make up chunks, chunks are joined under a RIFF header, and wav combines a format chunk
 * with a data chunk. Two samples give 48 bytes: 12 of RIFF header, 24 of format chunk, 8 of data
 * header and 4 of samples. The remaining helpers generate test tones and measure the loudness of a
 * range.
 */
#pragma once

// Small WAV files built in memory for the audio tests.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

namespace audio_testing {

inline void appendU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void appendU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// One chunk: id, size, body and the pad byte after an odd body.
inline QByteArray chunk(const char* id, const QByteArray& body, quint32 size) {
    // Exactly four bytes are copied from the id, which is why "fmt " carries a trailing space. The
    // size is written as given and may differ from the body's real length.
    QByteArray out(id, 4);
    appendU32(out, size);
    out += body;
    // The pad byte is not counted in the size: a 3-byte body with size 3 takes 12 bytes in all.
    if (body.size() % 2)
        out.append('\0');
    return out;
}
inline QByteArray chunk(const char* id, const QByteArray& body) { return chunk(id, body, quint32(body.size())); }

inline QByteArray fmtChunk(quint32 rate, quint16 channels = 1, quint16 bits = 16, quint16 format = 1) {
    QByteArray body;
    appendU16(body, format);
    appendU16(body, channels);
    appendU32(body, rate);
    // Bytes per second, then bytes per frame: 16000 Hz mono at 16 bits gives 32000 and 2.
    appendU32(body, rate * channels * bits / 8);
    appendU16(body, quint16(channels * bits / 8));
    appendU16(body, bits);
    return chunk("fmt ", body);
}

inline QByteArray pcm(const std::vector<qint16>& samples) {
    QByteArray out;
    out.reserve(qsizetype(samples.size() * 2));
    for (qint16 s : samples)
        appendU16(out, quint16(s));
    return out;
}

inline QByteArray riff(const QList<QByteArray>& chunks) {
    QByteArray body("WAVE");
    for (const QByteArray& c : chunks)
        body += c;
    QByteArray out("RIFF");
    // The size leaves out the eight bytes of "RIFF" and the size field itself.
    appendU32(out, quint32(body.size()));
    return out + body;
}

// A plain 16-bit mono file.
inline QByteArray wav(const std::vector<qint16>& samples, quint32 rate = 16000) {
    return riff({fmtChunk(rate), chunk("data", pcm(samples))});
}

// A sine tone whose amplitude follows `amplitudeAt(sample index)`.
template <typename F>
std::vector<qint16> tone(int count, double hz, quint32 rate, F amplitudeAt) {
    std::vector<qint16> out(std::size_t(count), 0);
    // The amplitude must stay within the 16-bit range, as the rounded value is narrowed without
    // clamping.
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = qint16(std::lround(amplitudeAt(i) * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return out;
}

// The offset counts bytes but the count is in samples. For a file from wav the first sample is at
// offset 44; the range must lie inside the bytes, as nothing checks it.
inline std::vector<qint16> samplesOf(const QByteArray& bytes, qsizetype offset, qsizetype count) {
    std::vector<qint16> out(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        out[std::size_t(i)] = qFromLittleEndian<qint16>(bytes.constData() + offset + 2 * i);
    return out;
}

// The range excludes end and must not be empty, since 0 / 0 gives NaN.
inline double rms(const std::vector<qint16>& s, std::size_t begin, std::size_t end) {
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(end - begin));
}

}  // namespace audio_testing
