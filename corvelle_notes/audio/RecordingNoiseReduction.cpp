#include "audio/RecordingNoiseReduction.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace notes {

namespace {

constexpr double kSampleScale = 32768.0;
constexpr double kFloorPercentile = 0.2;
constexpr double kFloorMin = 0.0001;
constexpr double kFloorMax = 0.025;
constexpr double kGateDepth = 0.94;
constexpr double kAttackSeconds = 0.005;
constexpr double kReleaseSeconds = 0.08;
constexpr double kHighPassHz = 90.0;
constexpr qint64 kMinSampleRate = 8000;
constexpr qint64 kMaxSampleRate = 96000;

// Where the samples are and at what rate; none when the file is not one this changes.
struct PcmLayout {
    qint64 dataOffset = 0;
    qint64 dataSize = 0;
    qint64 sampleRate = 0;
};

quint16 u16(const uchar* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const uchar* p) { return qFromLittleEndian<quint32>(p); }

bool findPcm(const QByteArray& bytes, PcmLayout* layout) {
    const qint64 length = bytes.size();
    if (length < 44)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;

    bool formatOk = false;
    bool haveData = false;
    qint64 sampleRate = 0;
    qint64 position = 12;
    // Offsets and sizes are 64-bit: a 32-bit size near its maximum never wraps around.
    while (length - position >= 8) {
        const uchar* header = data + position;
        const qint64 size = u32(header + 4);
        const qint64 body = position + 8;
        if (size > length - body)
            return false;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            const uchar* fmt = data + body;
            formatOk = u16(fmt) == 1 && u16(fmt + 2) == 1 && u16(fmt + 14) == 16;
            sampleRate = u32(fmt + 4);
        } else if (std::memcmp(header, "data", 4) == 0) {
            haveData = true;
            layout->dataOffset = body;
            layout->dataSize = size;
        }
        position = body + size + (size & 1);
    }
    if (!formatOk || !haveData || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
        return false;
    layout->sampleRate = sampleRate;
    return true;
}

qint16 sampleAt(const uchar* samples, qint64 index) { return qFromLittleEndian<qint16>(samples + 2 * index); }

// The element at index k of the ascending order of non-negative values, found without
// reordering or copying them: a bisection over the bit patterns, which order non-negative
// doubles as they order as integers (64 counting passes over the frame levels).
double kthSmallest(const std::vector<double>& values, std::size_t k) {
    quint64 low = 0;
    quint64 high = std::bit_cast<quint64>(std::numeric_limits<double>::infinity());
    while (low < high) {
        const quint64 middle = low + (high - low) / 2;
        std::size_t atOrBelow = 0;
        for (double value : values)
            atOrBelow += std::bit_cast<quint64>(value) <= middle ? 1 : 0;
        if (atOrBelow > k)
            high = middle;
        else
            low = middle + 1;
    }
    return std::bit_cast<double>(low);
}

}  // namespace

QByteArray reduceRecordingNoise(NoiseReductionRequest&& request) {
    const QByteArray& input = request.bytes;
    // NaN compares false both ways and counts as no strength.
    const double strength = request.strength > 0 ? std::min(request.strength, 1.0) : 0.0;
    if (strength == 0)
        return std::move(request.bytes);

    PcmLayout layout;
    if (!findPcm(input, &layout))
        return std::move(request.bytes);
    const qint64 n = layout.dataSize / 2;
    const qint64 frame = std::max<qint64>(1, layout.sampleRate / 50);
    if (n < frame)
        return std::move(request.bytes);

    const auto* samples = reinterpret_cast<const uchar*>(input.constData()) + layout.dataOffset;
    const qint64 frameCount = (n + frame - 1) / frame;
    std::vector<double> levels(static_cast<std::size_t>(frameCount));
    for (qint64 f = 0; f < frameCount; ++f) {
        const qint64 begin = f * frame;
        const qint64 end = std::min(n, begin + frame);
        // The squares summed as integers: exact, as the sum of the scaled squares is
        // (a frame holds at most 1,920 samples of at most 2^30 each).
        std::int64_t sum = 0;
        for (qint64 i = begin; i < end; ++i) {
            const std::int32_t s = sampleAt(samples, i);
            sum += s * s;
        }
        levels[std::size_t(f)] = std::sqrt(double(sum) / (kSampleScale * kSampleScale) / double(end - begin));
    }

    // The floor: the level at the 20th percentile of the frames, within bounds.
    const auto index = std::size_t(std::floor(kFloorPercentile * double(frameCount)));
    const double floor = std::clamp(kthSmallest(levels, index), kFloorMin, kFloorMax);

    const double rate = double(layout.sampleRate);
    const double attack = std::exp(-1.0 / (kAttackSeconds * rate));
    const double release = std::exp(-1.0 / (kReleaseSeconds * rate));
    const double highPass = std::exp(-2.0 * std::numbers::pi * kHighPassHz / rate);

    // Nothing below can fail: the bytes are taken and rewritten where they lie. Each
    // sample is read before it is written, and the filters keep what they need of the past.
    QByteArray output = std::move(request.bytes);
    auto* out = reinterpret_cast<uchar*>(output.data()) + layout.dataOffset;  // copies only shared bytes
    samples = out;
    // The gate's target is the same for a whole frame, and so are the two steps towards
    // it; per sample only the filters' own arithmetic is left.
    const double dry = 1.0 - strength;
    double gain = 1;
    double high = 0;
    double previous = 0;
    for (qint64 f = 0; f < frameCount; ++f) {
        const qint64 begin = f * frame;
        const qint64 end = std::min(n, begin + frame);
        const double open = std::clamp((levels[std::size_t(f)] / floor - 1.0) / 2.0, 0.0, 1.0);
        const double target = 1.0 - kGateDepth * strength * (1.0 - open);
        const double attackStep = (1.0 - attack) * target;
        const double releaseStep = (1.0 - release) * target;
        for (qint64 i = begin; i < end; ++i) {
            const double x = sampleAt(samples, i) / kSampleScale;
            // Each filter's own state waits for one addition and one product a sample; the
            // gain's direction rarely changes within a frame, so it is a branch, not a select.
            high = (high + (x - previous)) * highPass;
            if (target > gain)
                gain = gain * attack + attackStep;
            else
                gain = gain * release + releaseStep;
            // Clamped, then rounded half away from zero (as std::round, without its call).
            const double y = std::clamp((x * dry + high * strength) * gain * kSampleScale, -32768.0, 32767.0);
            qToLittleEndian<qint16>(qint16(y + std::copysign(0.5, y)), out + 2 * i);
            previous = x;
        }
    }
    return output;
}

}  // namespace notes
