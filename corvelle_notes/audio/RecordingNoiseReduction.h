#pragma once

// Cleans a finished recording before it is stored: an adaptive gate whose threshold
// follows the recording's own quiet passages, mixed with a 90 Hz high-passed copy of the
// signal. Only 16-bit PCM mono WAV data at 8,000..96,000 Hz is changed; every other
// input comes back as it went in. Pure: it runs in a background worker on copies.

#include <QByteArray>

namespace notes {

// What the worker is handed: the whole WAV file and the strength (clamped to 0..1).
struct NoiseReductionRequest {
    QByteArray bytes;
    double strength = 0;
};

// A new byte array with the samples of the data chunk replaced, or the very input (the
// same shared bytes) when nothing was done. Never fails.
QByteArray reduceRecordingNoise(const NoiseReductionRequest& request);

}  // namespace notes
