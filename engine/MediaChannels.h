#pragma once

// Channel names of the recorder's events and of the device's speech recogniser, beside
// those of MethodChannel.h.

namespace engine::channels {
// The recorder's input level ("level", dBFS every 100 ms while recording) and its failure
// ("levelError") come back on this channel.
inline constexpr const char* kAudioRecordingEvents = "corvelle/audio_recording/events";
// The device's speech recogniser (its native side is not part of this program) ...
inline constexpr const char* kSpeech = "corvelle.notes/speech";
// ... and what it pushes to the application ("liveText" of a recording session).
inline constexpr const char* kSpeechEvents = "corvelle.notes/speech/events";
}  // namespace engine::channels
