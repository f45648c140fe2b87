#pragma once

// Opens the voice library (vardek_voice, beside vardek_app) the first time a voice note is
// recorded, so that the multimedia stack and the encoder stay off start-up. Missing or broken,
// recording is refused as if there were no microphone.

#include "core/system/audio_recorder.h"

#include <QString>

namespace vardek {

inline constexpr const char *kAudioRecorderFactoryEntry = "vardek_create_audio_recorder";
using VardekAudioRecorderEntry = AudioRecorder *(*)();

QString defaultAudioRecorderLibraryPath();
// A factory over the library at `path`; without the library, recorders that have no permission.
AudioRecorderFactory audioRecorderFactoryFromLibrary(const QString &path = defaultAudioRecorderLibraryPath());

} // namespace vardek
