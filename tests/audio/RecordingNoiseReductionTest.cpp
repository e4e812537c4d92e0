#include "audio/RecordingNoiseReduction.h"

#include "WavFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace notes;
using namespace audio_testing;

namespace {

constexpr quint32 kRate = 16000;
constexpr qsizetype kHeader = 44;  // the data of wav() starts here

QByteArray reduce(const QByteArray& bytes, double strength) { return reduceRecordingNoise({bytes, strength}); }

// Amplitudes per 20 ms frame of a 1 kHz tone lasting one second at 16 kHz.
std::vector<qint16> framedTone(const std::function<double(int frame)>& amplitude) {
    return tone(int(kRate), 1000, kRate, [&](int i) { return amplitude(i / 320); });
}

TEST(RecordingNoiseReduction, StrengthAtOrBelowZeroReturnsTheVeryInputAndAboveOneActsAsOne) {
    const QByteArray input = wav(framedTone([](int f) { return f < 25 ? 200.0 : 2000.0; }));
    for (double strength : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        const QByteArray out = reduce(input, strength);
        EXPECT_TRUE(out.isSharedWith(input)) << strength;
    }
    const QByteArray full = reduce(input, 1.0);
    EXPECT_NE(full, input);
    EXPECT_EQ(reduce(input, 7.5), full);
}

TEST(RecordingNoiseReduction, BytesHeldByNoOneElseAreRewrittenInPlace) {
    const QByteArray input = wav(framedTone([](int f) { return f < 25 ? 200.0 : 2000.0; }));
    QByteArray own(input.constData(), input.size());  // a copy of its own, not shared
    const char* where = own.constData();
    const QByteArray out = reduceRecordingNoise({std::move(own), 0.4});
    EXPECT_EQ(out.constData(), where);
    EXPECT_EQ(out, reduce(input, 0.4));
    EXPECT_NE(out, input);
}

TEST(RecordingNoiseReduction, FilesItDoesNotRecogniseComeBackUnchanged) {
    const std::vector<qint16> second = framedTone([](int) { return 1000.0; });
    const QByteArray data = chunk("data", pcm(second));
    QByteArray pastEnd = wav(second);
    qToLittleEndian<quint32>(quint32(second.size() * 2 + 2), pastEnd.data() + 40);
    QByteArray notRiff = wav(second);
    notRiff[0] = 'X';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty data chunk", riff({fmtChunk(kRate), chunk("data", {})})},
        {"stereo", riff({fmtChunk(kRate, 2), data})},
        {"8-bit", riff({fmtChunk(kRate, 1, 8), data})},
        {"24-bit", riff({fmtChunk(kRate, 1, 24), data})},
        {"float", riff({fmtChunk(kRate, 1, 32, 3), data})},
        {"7999 Hz", riff({fmtChunk(7999), data})},
        {"96001 Hz", riff({fmtChunk(96001), data})},
        {"no data chunk", riff({fmtChunk(kRate), chunk("junk", pcm(second))})},
        {"chunk past the end", pastEnd},
        {"not RIFF", notRiff},
        {"fewer samples than a frame", wav(std::vector<qint16>(319, 1000))},
        {"shorter than a header", QByteArray(43, 'R')},
    };
    for (const auto& c : cases) {
        const QByteArray out = reduce(c.bytes, 0.4);
        EXPECT_TRUE(out.isSharedWith(c.bytes)) << c.name;
    }
    // The rates at both ends are accepted.
    for (quint32 rate : {8000u, 96000u}) {
        const QByteArray bytes = riff({fmtChunk(rate), data});
        EXPECT_NE(reduce(bytes, 0.4), bytes) << rate;
    }
}

TEST(RecordingNoiseReduction, OtherChunksAndPadBytesAreSkippedAndKept) {
    const std::vector<qint16> samples = framedTone([](int f) { return f < 25 ? 100.0 : 3000.0; });
    const QByteArray list = chunk("LIST", QByteArray("INFOodd", 7));  // odd size: a pad byte follows
    ASSERT_EQ(list.size(), 8 + 8);
    const QByteArray input = riff({fmtChunk(kRate), list, chunk("data", pcm(samples)), chunk("tail", "xyz")});
    const QByteArray out = reduce(input, 0.8);
    ASSERT_EQ(out.size(), input.size());
    const qsizetype dataStart = 12 + 24 + 16 + 8;
    const qsizetype dataEnd = dataStart + qsizetype(samples.size()) * 2;
    EXPECT_EQ(out.left(dataStart), input.left(dataStart));
    EXPECT_EQ(out.mid(dataEnd), input.mid(dataEnd));
    EXPECT_NE(out.mid(dataStart, dataEnd - dataStart), input.mid(dataStart, dataEnd - dataStart));
}

// The floor is the level at index 10 of the 50 sorted frame levels: with ten quiet frames
// the loud ones are the floor and are lowered; with eleven the quiet ones are.
TEST(RecordingNoiseReduction, TheFloorIsTheEleventhQuietestFrameOfFifty) {
    for (int quietFrames : {10, 11}) {
        const std::vector<qint16> samples = framedTone([&](int f) { return f < quietFrames ? 40.0 : 400.0; });
        const QByteArray out = reduce(wav(samples), 0.4);
        const std::vector<qint16> result = samplesOf(out, kHeader, qsizetype(samples.size()));
        // The last 200 ms of the loud passage, long after the gain settled.
        const double ratio = rms(result, 12800, 16000) / rms(samples, 12800, 16000);
        if (quietFrames == 10)
            EXPECT_NEAR(ratio, 0.624, 0.03);
        else
            EXPECT_NEAR(ratio, 1.0, 0.03);
    }
}

TEST(RecordingNoiseReduction, AtDefaultStrengthTheFloorDropsToAboutSixtyPercentAndLoudPassagesStay) {
    // 30 frames at the floor level, then 20 at three times it.
    const std::vector<qint16> samples = framedTone([](int f) { return f < 30 ? 300.0 : 900.0; });
    const std::vector<qint16> result = samplesOf(reduce(wav(samples), 0.4), kHeader, qsizetype(samples.size()));
    EXPECT_NEAR(rms(result, 6400, 9600) / rms(samples, 6400, 9600), 0.624, 0.02);
    EXPECT_NEAR(rms(result, 12800, 16000) / rms(samples, 12800, 16000), 1.0, 0.03);
}

TEST(RecordingNoiseReduction, SilenceStaysSilentAndFullScaleNeverWraps) {
    const QByteArray silence = wav(std::vector<qint16>(16000, 0));
    EXPECT_EQ(reduce(silence, 1.0), silence);

    // A slow full-scale square wave: after each edge the high-passed part overshoots
    // full scale and must clamp, keeping the edge's sign.
    std::vector<qint16> square(16000);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 400) % 2 ? qint16(-32768) : qint16(32767);
    const std::vector<qint16> out = samplesOf(reduce(wav(square), 1.0), kHeader, 16000);
    for (std::size_t edge = 400; edge < square.size(); edge += 400)
        EXPECT_EQ(out[edge], square[edge]) << edge;
}

}  // namespace
