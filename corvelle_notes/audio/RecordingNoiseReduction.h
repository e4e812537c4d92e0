#pragma once

// Cleans a finished recording before it is stored: an adaptive gate whose threshold
// follows the recording's own quiet passages, mixed with a 90 Hz high-passed copy of the
// signal. Only 16-bit PCM mono WAV data at 8,000..96,000 Hz is changed; every other
// input comes back as it went in. It runs in a background worker and rewrites the
// samples where they lie: a long recording is never held twice.

#include <QByteArray>

namespace notes {

// What the worker is handed: the whole WAV file and the strength (clamped to 0..1).
struct NoiseReductionRequest {
    QByteArray bytes;
    double strength = 0;
};

// The bytes of the request with the samples of the data chunk replaced in place (a copy
// only when the bytes are shared with someone else), or the very input when nothing was
// done. Whatever can fail (memory for the frame levels) happens before the bytes are
// taken: when this throws, request.bytes still holds the recording as it was.
QByteArray reduceRecordingNoise(NoiseReductionRequest&& request);

}  // namespace notes
